// Which unit runs each filter type and subtype.
#include "FilterUnits.h"
#include "ModelFilterUnits.h"

#include <utility>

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

template <int s>
struct DiodeLadder {
    static constexpr FilterUnitFn fn = DiodeLadderFilter::process<s>;
};

template <int s>
struct CutoffWarpUnit {
    static constexpr FilterUnitFn fn = CutoffWarp::process<s>;
};

template <int s>
struct ResonanceWarpUnit {
    static constexpr FilterUnitFn fn = ResonanceWarp::process<s>;
};

template <int s>
struct TriPoleUnit {
    static constexpr FilterUnitFn fn = TriPoleFilter::process<s>;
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
        case fut_vintage_ladder:
            if (subtype == 0 || subtype == 1) return VintageLadder::RK::process;
            if (subtype == 2 || subtype == 3) return VintageLadder::Huov::process;
            return nullptr;
        case fut_oxbow_2pole_lp:
        case fut_oxbow_2pole_hp:
        case fut_oxbow_2pole_n:
        case fut_oxbow_2pole_bp:
            return OXBOWFilter::process_2_pole;
        case fut_oxbow_4pole:
            return OXBOWFilter::process_4_pole;
        case fut_k35_lp:
            return K35Filter::process_lp;
        case fut_k35_hp:
            return K35Filter::process_hp;
        case fut_diode_ladder:
            return bySubtype<4, DiodeLadder>(subtype);
        case fut_cutoffwarp_lp:
        case fut_cutoffwarp_hp:
        case fut_cutoffwarp_n:
        case fut_cutoffwarp_bp:
        case fut_cutoffwarp_ap:
            return bySubtype<12, CutoffWarpUnit>(subtype);
        case fut_reswarp_lp:
        case fut_reswarp_hp:
        case fut_reswarp_n:
        case fut_reswarp_bp:
        case fut_reswarp_ap:
            return bySubtype<8, ResonanceWarpUnit>(subtype);
        case fut_tripole:
            return bySubtype<12, TriPoleUnit>(subtype);
        default:
            return nullptr;
    }
}

}  // namespace vlk::filters
