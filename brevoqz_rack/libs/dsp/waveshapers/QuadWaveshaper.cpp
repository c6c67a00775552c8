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
            return CHEBY_CORE<cheb2_kernel, true>;
        case wst_cheby3:
            return CHEBY_CORE<cheb3_kernel, true>;
        case wst_cheby4:
            return CHEBY_CORE<cheb4_kernel, true>;
        case wst_cheby5:
            return CHEBY_CORE<cheb5_kernel, true>;
        case wst_fwrectify:
            return ADAA_FULL_WAVE;
        case wst_poswav:
            return ADAA_POS_WAVE<0, 1>;
        case wst_negwav:
            return ADAA_NEG_WAVE<0, 1>;
        case wst_softrect:
            return ADAA_SOFTRECT_WAVE;
        case wst_singlefold:
            return WAVEFOLDER<singleFoldADAA>;
        case wst_dualfold:
            return WAVEFOLDER<dualFoldADAA>;
        case wst_westfold:
            return WAVEFOLDER<westCoastFoldADAA>;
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
            return TableEval<FuzzTable<1>, 1024, CLIP, true>;
        case wst_fuzzsoft:
            return TableEval<FuzzTable<1>, 1024, TANH, true>;
        case wst_fuzzheavy:
            return TableEval<FuzzTable<3>, 1024, CLIP, true>;
        case wst_fuzzctr:
            return TableEval<FuzzCtrTable, 2048, TANH, true>;
        case wst_fuzzsoftedge:
            return TableEval<FuzzEdgeTable, 2048, TANH, true>;
        case wst_sinpx:
            return TableEval<SinPlusX, 1024, CLIP, false>;
        case wst_sin2xpb:
            return TableEval<SinNXPlusXBound<2>, 2048, CLIP, false>;
        case wst_sin3xpb:
            return TableEval<SinNXPlusXBound<3>, 2048, CLIP, false>;
        case wst_sin7xpb:
            return TableEval<SinNXPlusXBound<7>, 2048, CLIP, false>;
        case wst_sin10xpb:
            return TableEval<SinNXPlusXBound<10>, 2048, CLIP, false>;
        case wst_2cyc:
            return TableEval<SinNX<2>, 2048, CLIP, false>;
        case wst_7cyc:
            return TableEval<SinNX<7>, 2048, CLIP, false>;
        case wst_10cyc:
            return TableEval<SinNX<10>, 2048, CLIP, false>;
        case wst_2cycbound:
            return TableEval<SinNXBound<2>, 2048, CLIP, false>;
        case wst_7cycbound:
            return TableEval<SinNXBound<7>, 2048, CLIP, false>;
        case wst_10cycbound:
            return TableEval<SinNXBound<10>, 2048, CLIP, false>;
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
