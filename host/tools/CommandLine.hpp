#pragma once
// The arguments of one `zazivi` verb: options ("--name value" or "--flag") and positional words.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zazivi::tools {

class CommandLine {
  public:
    // `valued` lists options that take a value, `flags` those that do not; `repeatable` options may
    // appear more than once. Returns false with a message for anything else.
    bool parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
               const std::set<std::string>& flags, std::string& error,
               const std::set<std::string>& repeatable = {});

    bool has(const std::string& name) const { return values_.count(name) > 0; }
    std::optional<std::string> value(const std::string& name) const;
    std::vector<std::string> values(const std::string& name) const;
    const std::vector<std::string>& positional() const { return positional_; }

    // Typed readers: false with a message naming the option when the text is not a fitting number.
    bool number(const std::string& name, double& out, std::string& error) const;
    bool integer(const std::string& name, int64_t& out, std::string& error) const;
    // A sample rate in whole Hz from 1000 to 768000, as the engine runs only at whole rates; a
    // fraction is refused as the whole-number options refuse one, not rounded without a word.
    bool sampleRate(const std::string& name, double& out, std::string& error) const;

  private:
    std::multimap<std::string, std::string> values_;
    std::vector<std::string> positional_;
};

}  // namespace zazivi::tools
