#include "QuadWaveshaper.h"

#include "QuadWaveshaperKernels.h"
#include "WaveshaperTables.h"

namespace vlk::waveshapers {

namespace {
// Every table is ready before any audio or interface thread runs: the global ones, then the ones
// private to single kernels in type order.
[[maybe_unused]] const bool tablesAtLoad = (buildGlobalWaveshaperTables(), buildKernelTables(), true);
}  // namespace

QuadWaveshaperPtr GetQuadWaveshaper(WaveshaperType type) {
    switch (type) {
        case wst_soft:
            return TANH;
        case wst_hard:
            return CLIP;
        case wst_asym:
            return ASYM_SSE2;
        case wst_sine:
            return SINUS_SSE2;
        case wst_digital:
            return DIGI_SSE2;
        case wst_cheby2:
            return CHEBY_CORE<2>;
        case wst_cheby3:
            return CHEBY_CORE<3>;
        case wst_cheby4:
            return CHEBY_CORE<4>;
        case wst_cheby5:
            return CHEBY_CORE<5>;
        case wst_fwrectify:
            return ADAA_FULL_WAVE;
        case wst_poswav:
            return ADAA_POS_WAVE;
        case wst_negwav:
            return ADAA_NEG_WAVE;
        case wst_softrect:
            return ADAA_SOFTRECT_WAVE;
        case wst_singlefold:
            return SingleFold;
        case wst_dualfold:
            return DualFold;
        case wst_westfold:
            return WestCoastFold;
        case wst_add12:
            return Plus12;
        case wst_add13:
            return Plus13;
        case wst_add14:
            return Plus14;
        case wst_add15:
            return Plus15;
        case wst_add12345:
            return Plus12345;
        case wst_addsaw3:
            return PlusSaw3;
        case wst_addsqr3:
            return PlusSqr3;
        case wst_fuzz:
            return TableEval<wst_fuzz>;
        case wst_fuzzsoft:
            return TableEval<wst_fuzzsoft>;
        case wst_fuzzheavy:
            return TableEval<wst_fuzzheavy>;
        case wst_fuzzctr:
            return TableEval<wst_fuzzctr>;
        case wst_fuzzsoftedge:
            return TableEval<wst_fuzzsoftedge>;
        case wst_sinpx:
            return TableEval<wst_sinpx>;
        case wst_sin2xpb:
            return TableEval<wst_sin2xpb>;
        case wst_sin3xpb:
            return TableEval<wst_sin3xpb>;
        case wst_sin7xpb:
            return TableEval<wst_sin7xpb>;
        case wst_sin10xpb:
            return TableEval<wst_sin10xpb>;
        case wst_2cyc:
            return TableEval<wst_2cyc>;
        case wst_7cyc:
            return TableEval<wst_7cyc>;
        case wst_10cyc:
            return TableEval<wst_10cyc>;
        case wst_2cycbound:
            return TableEval<wst_2cycbound>;
        case wst_7cycbound:
            return TableEval<wst_7cycbound>;
        case wst_10cycbound:
            return TableEval<wst_10cycbound>;
        case wst_medium:
            return VORSAT;
        case wst_ojd:
            return OJD;
        case wst_softfold:
            return SoftOneFold;
        default:  // "Off", and any value outside the types
            return nullptr;
    }
}

}  // namespace vlk::waveshapers
