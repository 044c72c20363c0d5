#include "engine/exciter.h"

#include <initializer_list>

namespace Dovren {

void HarmonicExciter::reset()
{
    for (int k = 0; k < 2; ++k) {
        for (BiquadSection* s : {&hpfIn[k], &hpfOut[k]}) {
            s->s1[0] = s->s1[1] = 0.0;
            s->s2[0] = s->s2[1] = 0.0;
        }
    }
    for (int c = 0; c < 2; ++c) {
        for (int j = 0; j < 64; ++j) {
            inRing[c][j] = 0.0;
            evenRing[c][j] = 0.0;
            oddRing[c][j] = 0.0;
        }
    }
    ringIndex = 0;
}

// The rings are left alone: every entry ages out after 32 samples.
void HarmonicExciter::flush()
{
    hpfIn[0].flush();
    hpfIn[1].flush();
    hpfOut[0].flush();
    hpfOut[1].flush();
}

} // namespace Dovren
