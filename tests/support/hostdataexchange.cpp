// The SDK's host side of the data-exchange API, which no SDK library carries, compiled around two
// clashes with the libraries that a host test links:
//   - its source defines the interface ids of IDataExchangeHandler and IDataExchangeReceiver,
//     which the hosting library's vstinitiids.cpp defines too: DEF_CLASS_IID is emptied here;
//   - it includes utility/alignedalloc.h, whose functions are not inline and are already defined
//     by the sdk library's dataexchange.cpp. That header is read once here inside a namespace of
//     its own (it is include-once, so the SDK source skips it), and the SDK source calls the sdk
//     library's definitions through the declarations below.
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ftypes.h"

#include <cstdint>
#include <cstdlib>

namespace OrvikUnusedAlignedAlloc {
#include "public.sdk/source/vst/utility/alignedalloc.h"
}

namespace Steinberg {
namespace Vst {
void* aligned_alloc (size_t numBytes, uint32_t alignment);
void aligned_free (void* addr, uint32_t alignment);
} // namespace Vst
} // namespace Steinberg

#undef DEF_CLASS_IID
#define DEF_CLASS_IID(ClassName)

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "public.sdk/source/vst/hosting/hostdataexchangehandler.cpp"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
