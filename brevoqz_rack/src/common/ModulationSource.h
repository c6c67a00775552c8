#pragma once

// Base of everything that produces modulation values block by block: bound by the derived source,
// started by attack, advanced once per engine block, stopped by release, read through numbered outputs.
class ModulationSource {
  public:
    virtual ~ModulationSource() = default;

    virtual const char* get_title() = 0;
    virtual int get_type() = 0;
    // Advances the source by one engine block of 8 samples.
    virtual void process_block() = 0;
    virtual void attack() = 0;
    virtual void release() = 0;
    virtual void reset() {}
    virtual void set_active_outputs(int n) { activeOutputCount = n; }
    virtual int get_active_outputs() = 0;
    virtual float get_output(int which) = 0;
    virtual float get_output01(int which) = 0;
    virtual void set_output(int which, float value) = 0;
    virtual bool per_voice() { return false; }
    virtual bool is_bipolar() = 0;
    virtual void set_bipolar(bool) {}

  protected:
    int activeOutputCount{0};
};
