# Included by source/CMakeLists.txt once the bundle target OrvikVelmo exists: copies the UI
# description with its bitmaps into the bundle's Resources folder, and the plug-in snapshots that
# hosts show in their browsers into Resources/Snapshots. The bitmaps come from drawbitmaps.sh and
# the snapshots from scripts/screenshots.sh; both are committed, so building needs neither.
set(_orvik_rsrc "${PROJECT_SOURCE_DIR}/resource")
smtg_target_add_plugin_resources(OrvikVelmo
    RESOURCES
        "${_orvik_rsrc}/orvikvelmoeditor.uidesc"
)
foreach(_bitmap panel knob)
    foreach(_scale "" _0.5x _0.75x _1.25x _2x)
        smtg_target_add_plugin_resources(OrvikVelmo RESOURCES "${_orvik_rsrc}/${_bitmap}${_scale}.png")
    endforeach()
endforeach()

# Named after the processor's class ID, as hosts look them up.
set(_orvik_snapshots "")
foreach(_name 4B9E2D71A6034C589E17F3B25C80D64A_snapshot.png 4B9E2D71A6034C589E17F3B25C80D64A_snapshot_2.0x.png)
    if(EXISTS "${_orvik_rsrc}/snapshots/${_name}")
        list(APPEND _orvik_snapshots "${_orvik_rsrc}/snapshots/${_name}")
    endif()
endforeach()
if(_orvik_snapshots)
    smtg_target_add_plugin_snapshots(OrvikVelmo RESOURCES ${_orvik_snapshots})
endif()
