#include "CommandLine.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace zazivi::tools {

bool CommandLine::parse(const std::vector<std::string>& args, const std::set<std::string>& valued,
                        const std::set<std::string>& flags, std::string& error,
                        const std::set<std::string>& repeatable) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            std::string name = a.substr(2);
            std::string inlineValue;
            bool hasInline = false;
            if (size_t eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name = name.substr(0, eq);
                hasInline = true;
            }
            if (values_.count(name) && !repeatable.count(name)) {
                error = "--" + name + " is given twice";
                return false;
            }
            if (flags.count(name)) {
                if (hasInline) {
                    error = "--" + name + " takes no value";
                    return false;
                }
                values_.emplace(name, "");
            } else if (valued.count(name)) {
                if (!hasInline) {
                    if (i + 1 >= args.size()) {
                        error = "--" + name + " needs a value";
                        return false;
                    }
                    inlineValue = args[++i];
                }
                values_.emplace(name, inlineValue);
            } else {
                error = "unknown option " + a;
                return false;
            }
        } else if (a == "-h") {
            values_.emplace("help", "");
        } else {
            positional_.push_back(a);
        }
    }
    return true;
}

std::optional<std::string> CommandLine::value(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> CommandLine::values(const std::string& name) const {
    std::vector<std::string> out;
    auto [begin, end] = values_.equal_range(name);
    for (auto it = begin; it != end; ++it) out.push_back(it->second);
    return out;
}

bool CommandLine::number(const std::string& name, double& out, std::string& error) const {
    auto text = value(name);
    if (!text) return true;
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text->c_str(), &end);
    if (text->empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) {
        error = "--" + name + " needs a number, not \"" + *text + "\"";
        return false;
    }
    out = v;
    return true;
}

bool CommandLine::integer(const std::string& name, int64_t& out, std::string& error) const {
    auto text = value(name);
    if (!text) return true;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text->c_str(), &end, 10);
    if (text->empty() || *end != '\0' || errno != 0) {
        error = "--" + name + " needs a whole number, not \"" + *text + "\"";
        return false;
    }
    out = int64_t(v);
    return true;
}

bool CommandLine::sampleRate(const std::string& name, double& out, std::string& error) const {
    double rate = out;
    if (!number(name, rate, error)) return false;
    if (std::floor(rate) != rate) {
        error = "--" + name + " needs a whole number of Hz, not \"" + *value(name) + "\"";
        return false;
    }
    if (!(rate >= 1000.0 && rate <= 768000.0)) {
        error = "--" + name + " must be from 1000 to 768000 Hz";
        return false;
    }
    out = rate;
    return true;
}

}  // namespace zazivi::tools
