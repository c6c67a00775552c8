#include "Commands.hpp"
#include "ToolHost.hpp"

#include "FileError.hpp"
#include "PatchDocument.hpp"
#include "RunningPatch.hpp"
#include "TaskPoints.hpp"

#include <DevaZazivi/FileDialogs.hpp>
#include <DevaZazivi/Patch.hpp>
#include <rack/logger.hpp>
#include <rack/random.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace zazivi::tools {

namespace {

const char* kHelp =
    "usage: zazivi run PATCH.json [options]\n"
    "Builds the patch and processes it one sample at a time. A parameter of a module may carry\n"
    "\"steps\": [[time_s, value], ...] beside or in place of its \"value\": it is set to each step's\n"
    "value when the run reaches that time (to press a button, for instance). Without a \"value\" it\n"
    "starts at a step at time 0, else at its default; --save writes the values as they end.\n"
    "A Core module's \"path\" names a file in the patch's folder, or on a volume (\"sdc:/...\",\n"
    "\"usb:/...\"); paths that lead elsewhere are refused.\n"
    "A top-level \"seconds\" key gives the length the patch was written for. Ctrl-C or SIGTERM stops\n"
    "the run at the next block, closes its recordings with what was played and writes --save and\n"
    "--displays as the run then stands.\n"
    "  --seconds S      how long to run (default: the patch's \"seconds\", else 10)\n"
    "  --samples N      how many samples to run, in place of --seconds\n"
    "  --rate HZ        sample rate in whole Hz (default 48000)\n"
    "  --seed N         seed of the host's random generator, from which modules seed their own: the\n"
    "                   run repeats exactly (default: seeded from the clock, as on the device, so a\n"
    "                   run differs each time once a module draws at random, such as a VCO's\n"
    "                   start phase)\n"
    "  --volume V       the volume the patch counts as loaded from: sdc or usb (default sdc)\n"
    "  --save OUT.json  write the patch back afterwards: the document as loaded with each module's\n"
    "                   params, data, bypass and neighbours as the run left them; every other key\n"
    "                   stays as it was\n"
    "  --answer PATH    answer the next file dialog a module opens with PATH (repeatable; an empty\n"
    "                   PATH cancels it); dialogs left without an answer are cancelled\n"
    "  --displays DIR   write the graphic displays of native modules as PNG files into DIR at the end\n";

// The length the patch was written for, when its top level has a "seconds" key.
bool patchSeconds(const runner::PatchDocument& document, double& seconds, std::string& error) {
    json_t* given = json_object_get(document.root.get(), "seconds");
    if (!given) return true;
    if (!json_is_number(given) || !(json_number_value(given) >= 0.0 && json_number_value(given) <= 86400.0)) {
        error = "\"seconds\" must be a number from 0 to 86400";
        return false;
    }
    seconds = json_number_value(given);
    return true;
}

// Audio runs longer than this show a progress bar.
constexpr double kProgressAfterSeconds = 5.0;

// On a terminal the bar redraws itself in place; elsewhere (a log, a pipe) it would only pile up
// lines, so it shows nothing there.
class ProgressBar {
  public:
    explicit ProgressBar(int64_t total) : total_(total), tty_(isatty(2) != 0) {}
    void update(int64_t done) {
        if (!tty_) return;
        int percent = int(done * 100 / (total_ > 0 ? total_ : 1));
        if (percent == shown_) return;
        shown_ = percent;
        int filled = percent * kWidth / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, kBar, kWidth - filled, "", percent);
        std::fflush(stderr);
    }
    void end() {
        if (tty_ && shown_ >= 0) std::fprintf(stderr, "\n");
    }

  private:
    static constexpr int kWidth = 40;
    static constexpr const char* kBar = "########################################";
    int64_t total_;
    bool tty_;
    int shown_ = -1;
};

// How fast the patch ran: the audio time rendered against the wall time it took, so a patch can be
// judged against the device's budget (one sample's work must fit its period).
void reportSpeed(double audioSeconds, std::chrono::steady_clock::duration wall) {
    const double wallSeconds = std::chrono::duration<double>(wall).count();
    std::printf("rendered %.2f s of audio in %.2f s", audioSeconds, wallSeconds);
    if (wallSeconds > 0.0 && audioSeconds > 0.0) std::printf(": %.1fx real time", audioSeconds / wallSeconds);
    std::printf("\n");
}

// The run's length, rate, seed and volume as the command line gives them; 0 when they are sound,
// otherwise the exit status, with the reason printed.
struct RunSettings {
    double seconds = 10.0;
    double rate = 48000.0;
    int64_t samples = -1;
    int64_t seed = 1;
    std::string volume = "sdc";
};

int readRunSettings(CommandLine& line, RunSettings& r) {
    std::string error;
    if (!line.number("seconds", r.seconds, error) || !line.integer("samples", r.samples, error) ||
        !line.integer("seed", r.seed, error)) {
        std::fprintf(stderr, "zazivi run: %s\n", error.c_str());
        return 2;
    }
    if (line.has("seconds") && line.has("samples")) {
        std::fprintf(stderr, "zazivi run: give --seconds or --samples, not both\n");
        return 2;
    }
    if (!line.sampleRate("rate", r.rate, error)) {
        std::fprintf(stderr, "zazivi run: %s\n", error.c_str());
        return 2;
    }
    if (!line.has("samples")) {
        if (!(r.seconds >= 0.0 && r.seconds <= 86400.0)) {
            std::fprintf(stderr, "zazivi run: --seconds must be from 0 to 86400\n");
            return 2;
        }
        r.samples = int64_t(std::llround(r.seconds * r.rate));
    } else if (r.samples < 0) {
        std::fprintf(stderr, "zazivi run: --samples cannot be negative\n");
        return 2;
    }
    r.volume = line.value("volume").value_or("sdc");
    if (r.volume != "sdc" && r.volume != "usb" && r.volume != "sdc:/" && r.volume != "usb:/") {
        std::fprintf(stderr, "zazivi run: --volume is sdc or usb\n");
        return 2;
    }
    return 0;
}

// Ctrl-C (SIGINT) and SIGTERM end a run at the next block with its recordings closed, so a long
// render keeps what it made; the handler only notes the signal, which the run looks at between
// blocks.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void noteStopSignal(int signal) {
    stopSignal.store(signal, std::memory_order_relaxed);
}

class StopOnSignals {
  public:
    StopOnSignals() {
        stopSignal.store(0, std::memory_order_relaxed);
        struct sigaction action {};
        action.sa_handler = noteStopSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &before_[i]);
    }
    ~StopOnSignals() {
        for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before_[i], nullptr);
    }
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    static int caught() { return stopSignal.load(std::memory_order_relaxed); }

  private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM};
    struct sigaction before_[std::size(kSignals)]{};
};

// Ends the command as the signal would have without its handler, so the caller sees the run
// stopped by it (a shell reports 130 for SIGINT, 143 for SIGTERM).
[[noreturn]] void endBySignal(int signal) {
    std::fflush(nullptr);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

// Runs the patch for `samples`, with a progress bar on long runs, and ends it (recordings flushed).
// A stop signal ends it early, at a block boundary: `stopped` then holds the signal.
bool playPatch(runner::RunningPatch& patch, int64_t samples, double rate, int& stopped, std::string& error) {
    const bool showProgress = double(samples) / rate > kProgressAfterSeconds;
    ProgressBar progress(samples);
    const int64_t block = runner::RunningPatch::kServiceFrames;
    const auto started = std::chrono::steady_clock::now();
    bool ok = true;
    stopped = 0;
    for (int64_t done = 0; done < samples && ok && !(stopped = StopOnSignals::caught());) {
        int64_t n = std::min(block, samples - done);
        ok = patch.run(n, error);
        done += n;
        if (showProgress) progress.update(done);
    }
    if (showProgress) progress.end();
    std::string finishError;
    if (!patch.service(finishError) || !patch.finish(finishError)) {
        if (ok) error = finishError;
        return false;
    }
    if (stopped)
        std::fprintf(stderr, "zazivi run: stopped after %.2f s of audio\n", double(patch.framesRun()) / rate);
    else if (ok)
        reportSpeed(double(samples) / rate, std::chrono::steady_clock::now() - started);
    return ok;
}

// The saved patch and the native modules' displays, where the command line asks for them.
bool writeResults(runner::RunningPatch& patch, const std::string& savePath, const std::string& displayFolder,
                  std::string& error) {
    if (!savePath.empty() && !patch.save(savePath, error)) return false;
    if (displayFolder.empty() || !patch.hasNativeModules()) return true;
    std::error_code ec;
    std::filesystem::create_directories(displayFolder, ec);
    if (ec) {
        error = "cannot make the folder \"" + displayFolder +
                "\": " + runner::plainFileError(displayFolder, true, ec.value());
        return false;
    }
    // Pixels per millimetre of the hardware's displays.
    constexpr float kDisplayPixelsPerMm = 6.f;
    return patch.saveDisplays(displayFolder, kDisplayPixelsPerMm, error);
}

}  // namespace

int runCommand(const Args& args) {
    CommandLine line;
    std::string error;
    if (!line.parse(
            args,
            {"plugins", "root", "seconds", "samples", "rate", "seed", "volume", "save", "answer", "displays"},
            {"help"}, error, {"answer"})) {
        std::fprintf(stderr, "zazivi run: %s\n%s%s", error.c_str(), kHelp, kHostOptionsHelp);
        return 2;
    }
    if (line.has("help")) {
        std::printf("%s%s", kHelp, kHostOptionsHelp);
        return 0;
    }
    if (line.positional().size() != 1) {
        std::fprintf(stderr, "zazivi run: name one patch file\n%s", kHelp);
        return 2;
    }
    RunSettings r;
    if (int status = readRunSettings(line, r)) return status;

    // Paths from the command line are taken from where the command was given.
    const std::string patchPath = absolutePath(line.positional()[0]);
    const std::string savePath = line.has("save") ? absolutePath(*line.value("save")) : "";
    const std::string displayFolder = line.has("displays") ? absolutePath(*line.value("displays")) : "";
    // Found out now, not after a run that may be long.
    if (!savePath.empty()) {
        if (std::string why = runner::unwritableFileReason(savePath); !why.empty()) {
            std::fprintf(stderr, "zazivi run: cannot write \"%s\": %s\n", savePath.c_str(), why.c_str());
            return 1;
        }
    }

    runner::PatchDocument document;
    if (!runner::readPatchFile(patchPath, document, error)) {
        std::fprintf(stderr, "zazivi run: %s\n", error.c_str());
        return 1;
    }
    if (!line.has("seconds") && !line.has("samples")) {
        if (!patchSeconds(document, r.seconds, error)) {
            std::fprintf(stderr, "zazivi run: %s: %s\n", patchPath.c_str(), error.c_str());
            return 1;
        }
        r.samples = int64_t(std::llround(r.seconds * r.rate));
    }

    ToolHost host;
    if (!host.start(line, error)) {
        std::fprintf(stderr, "zazivi: %s\n", error.c_str());
        return 1;
    }
    host.reportProblems();
    // Once the log is open, so that it keeps them too.
    for (const auto& warning : document.warnings) WARN("%s: %s", patchPath.c_str(), warning.c_str());
    DevaZazivi::Patch::set_volume(r.volume.substr(0, 3) == "usb" ? "usb:/" : "sdc:/");
    if (line.has("seed")) rack::random::seed(uint64_t(r.seed));
    DevaZazivi::FileDialogHost::clearAnswers();
    for (const auto& answer : line.values("answer")) DevaZazivi::FileDialogHost::queueAnswer(answer.c_str());

    // A seeded run repeats exactly: the modules' background tasks run at fixed points of the run
    // instead of on threads of their own.
    std::optional<runner::TaskPoints> taskPoints;
    if (line.has("seed")) taskPoints.emplace();
    runner::RunningPatch patch{float(r.rate)};
    if (!patch.build(document, host.catalog(), error)) {
        std::fprintf(stderr, "zazivi run: %s: %s\n", patchPath.c_str(), error.c_str());
        return 1;
    }
    if (!displayFolder.empty() && !patch.hasNativeModules())
        WARN("--displays: the patch has no native module, so there are no displays to write");
    if (r.samples == 0) WARN("the run is 0 samples long: nothing is processed and no recording is written");
    int stopped = 0;
    bool played;
    {
        StopOnSignals stopOnSignals;
        played = playPatch(patch, r.samples, r.rate, stopped, error);
    }
    // A stopped run keeps what it made, as its recordings do: the saved patch and the displays as
    // the run stood when it stopped.
    if (played && stopped) {
        if (!writeResults(patch, savePath, displayFolder, error))
            std::fprintf(stderr, "zazivi run: %s\n", error.c_str());
        endBySignal(stopped);
    }
    if (!played || !writeResults(patch, savePath, displayFolder, error)) {
        std::fprintf(stderr, "zazivi run: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace zazivi::tools
