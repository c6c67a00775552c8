#pragma once
// Ventoria (effect type 14): a host for one sub-effect picked from a registry. Slot 0 selects it;
// slots 1 to 11 become its parameters, named, typed, displayed and parsed by the sub-effect through
// a formatter per slot. This build's registry holds one entry, a sub-effect without parameters that
// writes silence.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ParameterHooks.h"
#include "basic_blocks/dsp/OnePoleSmoother.h"
#include "dsp/effects/SlotTableEffect.h"

/** What a hosted sub-effect provides. */
class VentorBaseClass {
  public:
    struct Registration {
        using Factory = std::unique_ptr<VentorBaseClass> (*)(int id, double sampleRate, int displayPrecision);
        Factory factory;
        int32_t id;
        int32_t display_order;  // negative: no place in the order
        std::string group_name;
        std::string display_name;
    };

    VentorBaseClass(double sampleRate, int32_t parameterCount, int32_t displayPrecision)
        : sample_rate(sampleRate), parameter_count(parameterCount), display_precision(displayPrecision) {}
    virtual ~VentorBaseClass() = default;

    virtual bool getEffectName(char* name) = 0;
    virtual float getParameter(long index) = 0;
    virtual void setParameter(long index, float value) = 0;
    virtual bool parseParameterValueFromString(long, const char*, float&) { return false; }
    virtual bool isParameterBipolar(long) { return false; }
    virtual bool isParameterIntegral(long) { return false; }
    virtual int parameterIntegralUpperBound(long) { return -1; }
    /** Writes at most 256 bytes. */
    virtual void getIntegralDisplayForValue(long index, float value, char* text);
    virtual void processReplacing(float** inputs, float** outputs, long frames) = 0;
    virtual void getParameterName(long index, char* text) = 0;
    virtual void getParameterLabel(long index, char* text) = 0;
    virtual void getParameterDisplay(long index, char* text, float value, bool useValue) = 0;

    /** The registry, built once. */
    static std::vector<Registration> pluginRegistry();
    /** Entry ids group by group in display order; -1 for entries without a place. Built once. */
    static std::vector<int> pluginRegistryOrdering();

    double sample_rate;
    int32_t parameter_count;
    BrevoStorage* storage{nullptr};
    int32_t display_precision;
    bool flush_small_inputs{false};
};

/** The only sub-effect of this build: no parameters, silence out. */
class VentoriaNoOp final : public VentorBaseClass {
  public:
    VentoriaNoOp(double sampleRate, int32_t displayPrecision)
        : VentorBaseClass(sampleRate, 0, displayPrecision) {}
    bool getEffectName(char* name) override;
    float getParameter(long) override { return 0.f; }
    void setParameter(long, float) override {}
    void processReplacing(float** inputs, float** outputs, long frames) override;
    void getParameterName(long, char*) override {}
    void getParameterLabel(long, char*) override {}
    void getParameterDisplay(long, char*, float, bool) override {}
};

class VentoriaEffect final : public SlotTableEffect {
  public:
    static constexpr EffectTypeFacts typeFacts{fxt_ventoria, "Ventoria", "Ventoria"};
    static constexpr int sub_params = n_params - 1;

    /** Slot 0's menu: the registry's names, groups and order. */
    struct VXFxSelectorMapper final : ParameterDiscreteIndexRemapper {
        int remapStreamedIndexToDisplayIndex(int i) const override;
        std::string nameAtStreamedIndex(int i) const override;
        bool hasGroupNames() const override { return true; }
        std::string groupNameAtStreamedIndex(int i) const override;
        bool supportsTotalIndexOrdering() const override { return true; }
        std::vector<int> totalIndexOrdering() const override;
    };
    /** Shows and parses one slot's value through the sub-effect. */
    struct VXFxParamFormatter final : ParameterExternalFormatter {
        VXFxParamFormatter(VentoriaEffect* fx, int index) : fx(fx), index(index) {}
        bool formatValue(const Parameter* p, float value, char* text, int length) const override;
        bool stringToValue(const Parameter* p, const char* text, float& value) const override;
        VentoriaEffect* fx;
        int index;
    };
    using Smoother = vlk::basic_blocks::dsp::OnePoleSmoother<float>;

    VentoriaEffect(BrevoStorage* storage, FxStorage* fxdata, pdata* values);
    ~VentoriaEffect() override;

    const char* get_effectname() override { return "Ventoria"; }
    void init() override {}
    void init_ctrltypes() override;
    void init_default_values() override;
    void updateAfterReload() override;
    void suspend() override;
    void sampleRateReset() override;
    const char* group_label(int id) override;
    int group_label_ypos(int id) override;
    void process(float* dataL, float* dataR) override;

    void setupSubFX(int index, bool keepValues);
    void resetCtrlTypes(bool keepValues);

    /** The registry and its display ordering, fetched once for every instance. */
    static const std::vector<VentorBaseClass::Registration>& registry();
    static const std::vector<int>& ordering();
    /** An index clamped to the registry. */
    static int clampedIndex(int index);

    Smoother smoothers[sub_params];
    std::unique_ptr<VentorBaseClass> sub_effect;
    int32_t last_selected{-1};
    std::unique_ptr<VXFxParamFormatter> formatters[sub_params];

  private:
    int displayPrecision() const;
    bool reloadMarker() const;
    void setSelectorType(bool withMapper);
    // Each instance's own group label: a panel may hold one while another instance writes its own.
    char label[1024]{};
};
