// Which unit runs each filter type and subtype.
#include "FilterUnits.h"

namespace vlk::filters {

namespace {

/** The instance of a per-subtype template for a subtype in 0..count-1, or null. */
template <int count, template <int> class Pick>
FilterUnitFn bySubtype(FilterSubType s) {
    return [&]<int... I>(std::integer_sequence<int, I...>) {
        FilterUnitFn f = nullptr;
        ((s == I ? (f = Pick<I>::fn, 0) : 0), ...);
        return f;
    }
    (std::make_integer_sequence<int, count>{});
}

template <int s>
struct LegacyLadder {
    static constexpr FilterUnitFn fn = LPMOOGquad<s>;
};

FilterUnitFn threeWay(FilterSubType s, FilterUnitFn svf, FilterUnitFn driven, FilterUnitFn clean) {
    switch (s) {
        case 0:
            return svf;
        case 1:
            return driven;
        case 2:
            return clean;
        default:
            return nullptr;
    }
}

}  // namespace

FilterUnitFn GetQFPtrFilterUnit(FilterType type, FilterSubType subtype) {
    switch (type) {
        case fut_lp12:
            return threeWay(subtype, SVFLP12Aquad, IIR12CFCquad, IIR12Bquad);
        case fut_hp12:
            return threeWay(subtype, SVFHP12Aquad, IIR12CFCquad, IIR12Bquad);
        case fut_bp12:
            return threeWay(subtype, SVFBP12Aquad, IIR12CFCquad, IIR12Bquad);
        case fut_lp24:
            return threeWay(subtype, SVFLP24Aquad, IIR24CFCquad, IIR24Bquad);
        case fut_hp24:
            return threeWay(subtype, SVFHP24Aquad, IIR24CFCquad, IIR24Bquad);
        case fut_bp24:
            return threeWay(subtype, SVFBP24Aquad, IIR24CFCquad, IIR24Bquad);
        case fut_legacy_ladder:
            return bySubtype<4, LegacyLadder>(subtype);
        case fut_notch12:
        case fut_apf:
            return IIR12Bquad;
        case fut_notch24:
            return IIR24Bquad;
        case fut_comb_pos:
        case fut_comb_neg:
            return COMBquad_SSE2<comb_line_length>;
        case fut_snh:
            return SNHquad;
        default:
            return nullptr;
    }
}

}  // namespace vlk::filters
