// SPDX-License-Identifier: BSD-3-Clause
// quorvane-cli: headless access to VORN recordings.
//   info FILE [--json] [--rate R]  what the recording holds
//   convert FILE... [-o PATH]   one TIFF file per frame, or a stack
//   export FILE... -o OUT       a video, a PNG sequence or an OME-TIFF stack
//   verify MANIFEST...          check what a conversion wrote
//   demo OUT.vrn ...            write a synthetic recording
//   stats FILE --region ...     a region's statistics per frame
//   profile FILE --line ...     the values along a line
// Exit status: 0 done, 1 failure (one line on stderr), 2 usage error; an
// interrupted run ends by its signal (130 in a shell for Ctrl-C).

#include "convert/Conversion.h"
#include "convert/ConvertJob.h"
#include "cli/Escape.h"
#include "cli/ExportCommand.h"
#include "cli/FrameOptions.h"
#include "cli/MeasureCommands.h"
#include "convert/RecordingDescription.h"
#include "cli/Progress.h"
#include "convert/Signals.h"
#include "cli/Usage.h"
#include "cli/Verify.h"
#include "recording/DemoRecording.h"
#include "recording/TimeBase.h"

#include <QuorvaneVersion.h>

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
// Both definitions of QUORVANE_ISATTY ask whether a stdio stream is a terminal. The convert
// command uses the answer for stderr to decide whether a progress bar is drawn.
#define QUORVANE_ISATTY(f) _isatty(_fileno(f))
#else
#include <unistd.h>
#define QUORVANE_ISATTY(f) isatty(fileno(f))
#endif

namespace {

// Fail returns this status for a run that goes wrong after its arguments were accepted.
constexpr int kExitFailure = 1;
// ReRaiseReceivedSignal returns 0 when it did not end the program by a signal. In that case this
// status is returned instead, which is the value a shell shows for SIGINT (128 + 2).
constexpr int kExitInterrupted = 130;

// Set by SIGINT, SIGTERM or SIGHUP; the only state a signal handler touches.
std::atomic<bool> g_interrupted{false};

// Messages carry file names, which are printed with their control characters
// escaped: a name must not be able to drive the terminal.
int Fail(const std::string& message) {
    // The whole message goes through PrintableName, not only the file name in it, so the error
    // text is escaped as well.
    std::fprintf(stderr, "quorvane-cli: %s\n", PrintableName(message).c_str());
    return kExitFailure;
}

// CLI11 fills these fields in main. The rate stays as raw text until RunInfo parses it, so a bad
// rate becomes a usage error for the info command.
struct InfoArgs {
    std::string file;
    bool json = false;
    std::optional<std::string> rate;
};

// The rate is parsed before the file is opened, so a bad --rate gives the usage status even when
// the recording is missing. The text or JSON form then goes to stdout and the status is 0.
int RunInfo(const InfoArgs& args) {
    std::optional<double> rate;
    // When no --rate was given, ReadRateOption leaves `rate` empty, and the formatters receive the
    // empty optional.
    if (!ReadRateOption(args.rate, rate, "info")) {
        return kExitUsage;
    }
    RecordingInfo info;
    std::string error;
    if (!ReadRecordingInfo(args.file, info, error)) {
        return Fail("cannot open " + args.file + ": " + error);
    }
    const std::string text = args.json ? FormatInfoJson(info, rate) : FormatInfoText(info, rate);
    std::fputs(text.c_str(), stdout);
    return 0;
}

// CLI11 fills the request fields directly. First, last, rate and crop are kept as text because
// their meaning depends on other options: a time such as -240us needs a rate.
struct ConvertArgs {
    ConversionRequest request;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> rate;
    std::optional<std::string> crop;
    bool quiet = false;
};

// The checks run in order: rate, frame bounds, crop, then the whole request. After that the
// interrupt handlers are installed and the hooks print each recording's outcome while
// RunConversion works. Returns the usage status, 1, 0, or the status of the re-raised signal.
int RunConvertCommand(ConvertArgs& args) {
    ConversionRequest& request = args.request;
    // The rate must be read first, because ReadFrameOption is told whether a rate exists before it
    // accepts a time.
    if (!ReadRateOption(args.rate, request.rate, "convert")) {
        return kExitUsage;
    }
    // Both bounds are parsed before anything is reported. The first non-empty problem, taking
    // --first before --last, becomes the usage error.
    for (const std::string& problem :
         {ReadFrameOption("--first", args.first, request.rate.has_value(), request.first,
                          request.firstFrame),
          ReadFrameOption("--last", args.last, request.rate.has_value(), request.last,
                          request.lastFrame)}) {
        if (!problem.empty()) {
            return Usage(problem, "convert");
        }
    }
    if (args.crop) {
        CropRect crop;
        if (std::string error; !ParseCrop(*args.crop, crop, error)) {
            return Usage(error, "convert");
        }
        request.crop = crop;
    }
    // The request is checked here so that a usage error ends the run before any signal handler is
    // installed. RunConversion repeats the same check.
    if (const std::string problem = CheckConversion(request); !problem.empty()) {
        return Usage(problem, "convert");
    }
    // From here on, an interrupt reaches the conversion through hooks.cancel, and the run is later
    // ended by ReRaiseReceivedSignal.
    InstallInterruptHandlers(&g_interrupted);
    // Each recording gets its own bar. `started` creates it and `finished` closes and drops it, so
    // a recording refused or failed before it starts never gets one.
    std::optional<ProgressBar> bar;
    bool stackKept = false; // interrupted only while the manifest was prepared
    ConversionHooks hooks;
    hooks.cancel = &g_interrupted;
    hooks.warning = [](const std::string& file, const std::string& message) {
        std::fprintf(stderr, "quorvane-cli: %s: %s\n", PrintableName(file).c_str(),
                     message.c_str());
    };
    hooks.started = [&](const std::string&) {
        // The bar is always created. Its second argument is false under --quiet or when stderr is
        // not a terminal.
        bar.emplace(stderr, !args.quiet && QUORVANE_ISATTY(stderr));
    };
    // This hook dereferences `bar`, so it relies on `started` having created the bar for the
    // current recording.
    hooks.progress = [&](int64_t done, int64_t total) { bar->Update(done, total); };
    hooks.finished = [&](const RecordingReport& report) {
        if (bar) {
            bar->Finish();
            bar.reset();
        }
        // The values returned by Usage and Fail are dropped here. The exit status is decided
        // later, from the summary that RunConversion returns.
        if (report.status == RecordingStatus::Refused) {
            Usage(report.message, "convert");
        } else if (report.status == RecordingStatus::Failed) {
            Fail(report.message);
        } else if (report.status == RecordingStatus::Cancelled && request.stack &&
                   report.noManifest) {
            // This branch is a stack run interrupted while its manifest was being prepared. The
            // stack file stays, and stackKept stops the "not kept" message printed after the run.
            stackKept = true;
            std::fprintf(stderr, "quorvane-cli: %s: interrupted; the stack was written, no manifest\n",
                         PrintableName(report.recording).c_str());
        } else if (report.status == RecordingStatus::Cancelled && !request.stack) {
            // For frame files, WrittenFramesText describes the frames from report.first up to
            // outcome.completeEnd.
            std::fprintf(stderr, "quorvane-cli: %s: interrupted; %s%s\n",
                         PrintableName(report.recording).c_str(),
                         WrittenFramesText(report.first, report.outcome.completeEnd).c_str(),
                         report.noManifest ? ", no manifest" : "");
        }
    };
    const ConversionSummary summary = RunConversion(request, hooks);
    // summary.refused covers two cases: a recording refused in the pre-pass over a batch, and one
    // refused during the loop.
    if (summary.refused) {
        return kExitUsage;
    }
    // With a single recording, its failure has already been printed by `finished`, so no summary
    // line follows. With several recordings, the summary is printed and status 1 is returned at
    // the end.
    if (request.recordings.size() == 1 && !summary.failed.empty()) {
        return kExitFailure;
    }
    if (!args.quiet) {
        std::printf("%s\n", ConversionSummaryLine(request, summary).c_str());
    }
    if (summary.cancelled) {
        // A cancelled stack is reported as not kept unless the `finished` hook saw the
        // interruption fall in the manifest stage.
        if (request.stack && !stackKept) {
            std::fprintf(stderr, "quorvane-cli: interrupted; the stack in progress was not kept\n");
        }
        // Both streams are flushed before the signal is raised, because a program ended by a
        // signal may not flush its stdio buffers.
        std::fflush(stdout);
        std::fflush(stderr);
        // End by the signal itself, so the shell sees an interrupted program
        // and stops a loop over several recordings.
        const int raised = ReRaiseReceivedSignal();
        return raised != 0 ? raised : kExitInterrupted;
    }
    return summary.failed.empty() ? 0 : kExitFailure;
}

// These initial values are what --help shows, because main calls always_capture_default.
struct DemoArgs {
    std::string file;
    int frames = 300;
    std::string size = "512x256";
    std::string layout = "lanes";
    std::string byteOrder = "little";
    std::string correction = "offset-gain";
    int firstNumber = 0;
};

// Only exactly WIDTHxHEIGHT is accepted. "512x256px" converts 3 items and "512" converts 1, and
// both fail. The numbers themselves are not range-checked here.
bool ParseSize(const std::string& text, int32_t& width, int32_t& height) {
    int w = 0;
    int h = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &w, &h, &tail) != 2) {
        return false;
    }
    width = w;
    height = h;
    return true;
}

// Builds DemoOptions from the text options, validates them with CheckDemoOptions, then writes the
// recording with g_interrupted as its cancel flag.
int RunDemo(const DemoArgs& args) {
    DemoOptions options;
    options.frames = args.frames;
    options.firstNumber = args.firstNumber;
    if (!ParseSize(args.size, options.width, options.height)) {
        return Usage("--size takes WIDTHxHEIGHT, e.g. 512x256", "demo");
    }
    // Any layout other than "quadrants" means lanes, and any byte order other than "big" means
    // little. The option checks in main admit only the two listed values.
    options.quadrants = args.layout == "quadrants";
    options.bigEndian = args.byteOrder == "big";
    // "offset" gives kind 3, "none" gives 0, and any other text gives 6. The option check allows
    // only "offset-gain" as that other text.
    options.correctionKind = args.correction == "offset" ? 3 : args.correction == "none" ? 0 : 6;
    if (const std::string problem = CheckDemoOptions(options); !problem.empty()) {
        return Usage(problem, "demo");
    }
    // A signal stops the write and leaves neither a temporary nor a part of
    // the recording; the program then ends by that signal.
    InstallInterruptHandlers(&g_interrupted);
    int error = 0;
    const bool written = WriteDemoRecording(args.file, options, error, &g_interrupted);
    // The interrupt is tested before `written`, because a signal may arrive after the file is
    // complete. The message then says which of the two happened.
    if (g_interrupted.load()) {
        std::fprintf(stderr, "quorvane-cli: %s: interrupted; %s\n", PrintableName(args.file).c_str(),
                     written ? "the recording was written" : "nothing written");
        std::fflush(stdout);
        std::fflush(stderr);
        const int raised = ReRaiseReceivedSignal();
        return raised != 0 ? raised : kExitInterrupted;
    }
    if (!written) {
        // DescribeWriteFailure turns the error code that WriteDemoRecording set into text for this
        // path.
        return Fail("cannot write " + args.file + ": " + DescribeWriteFailure(args.file, error));
    }
    std::printf("%s: %d frames of %d x %d, %s, %s-endian, correction %s\n",
                PrintableName(args.file).c_str(), options.frames, options.width, options.height,
                args.layout.c_str(), args.byteOrder.c_str(), args.correction.c_str());
    return 0;
}

} // namespace

// One subcommand object is registered per command, the arguments are parsed, and the single parsed
// command is run. require_subcommand(1) demands exactly one.
int main(int argc, char** argv) {
    CLI::App app{"Views VORN high-speed recordings and converts them to TIFF sequences.",
                 "quorvane-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "quorvane-cli " QUORVANE_VERSION, "Show the version and exit");
    // always_capture_default lets help show the initial value of each bound variable as its
    // default.
    app.option_defaults()->always_capture_default();
    // An option given twice takes its last value, as in most converters.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);

    InfoArgs info;
    CLI::App* infoCmd = app.add_subcommand("info", "Show what a recording holds");
    infoCmd->add_option("FILE", info.file, "Recording (.vrn)")->required();
    infoCmd->add_flag("--json", info.json, "One JSON object instead of key: value lines");
    infoCmd->add_option("--rate", info.rate, "Recording rate, frames per second (50000, 50k, 1.2M)")
        ->type_name("R");

    ConvertArgs convert;
    CLI::App* convertCmd = app.add_subcommand("convert", "Write one TIFF file per frame");
    // FILE takes every positional argument, and `required` means at least one. This is why
    // recordings.front() in the out-of-memory handler has an element.
    convertCmd->add_option("FILE", convert.request.recordings, "Recordings (.vrn)")->required();
    convertCmd
        ->add_option("-o,--output", convert.request.output,
                     "Output name; frame numbers are added (default: NAME.tif)")
        ->type_name("PATH");
    convertCmd->add_option("-b,--bits", convert.request.bits, "Bits per sample, 16 or 8")
        ->type_name("N")
        ->check(OneOf({"16", "8"}));
    convertCmd
        ->add_option("--first", convert.first,
                     "First frame: an index (12), a recorded number (#-476) or a time (-240us)")
        ->type_name("FRAME")
        ->default_str("0");
    convertCmd->add_option("--last", convert.last, "Last frame, inclusive (default: the last)")
        ->type_name("FRAME");
    convertCmd->add_option("--step", convert.request.step, "Keep every Nth frame of the range")
        ->type_name("N")
        ->check(WholeNumber(1));
    convertCmd->add_option("--crop", convert.crop, "Convert only this rectangle of the frame")
        ->type_name("X,Y,W,H");
    convertCmd->add_option("--rate", convert.rate, "Recording rate, frames per second (50000, 50k)")
        ->type_name("R");
    convertCmd->add_flag("--timestamps", convert.request.timestamps,
                         "Write NAME.frames.csv: index, number, time and file of every frame");
    convertCmd->add_option("-j,--jobs", convert.request.jobs, "Worker threads (default: one per core)")
        ->type_name("N")
        ->check(WholeNumber(1))
        ->default_str("");
    convertCmd->add_flag("-q,--quiet", convert.quiet, "No progress bar and no summary");
    convertCmd->add_flag("--skip-existing", convert.request.skipExisting,
                         "Keep frame files (or the stack) already complete from an earlier run");
    convertCmd->add_flag("--stack", convert.request.stack,
                         "One multi-page TIFF per recording instead of one file per frame");
    convertCmd->add_flag("--bigtiff", convert.request.bigtiff,
                         "Write the stack as BigTIFF even below 4 GiB");
    convertCmd->add_flag("--manifest", convert.request.manifest,
                         "Write NAME.manifest.json with the size and SHA-256 of every file");

    // ExportCommand and MeasureCommands receive `app` and are later asked, through Parsed, whether
    // their command was given.
    ExportCommand exportCommand(app);

    std::vector<std::string> manifests;
    CLI::App* verifyCmd =
        app.add_subcommand("verify", "Check the files a manifest lists against their hashes");
    verifyCmd->add_option("MANIFEST", manifests, "Manifests (.manifest.json)")->required();

    DemoArgs demo;
    CLI::App* demoCmd = app.add_subcommand("demo", "Write a synthetic recording");
    demoCmd->add_option("OUT", demo.file, "Recording to write (.vrn)")->required();
    demoCmd->add_option("--frames", demo.frames, "Number of frames")
        ->type_name("N")
        ->check(WholeNumber(1));
    demoCmd->add_option("--size", demo.size, "Frame size")->type_name("WIDTHxHEIGHT");
    demoCmd->add_option("--layout", demo.layout, "Pixel order")
        ->type_name("lanes|quadrants")
        ->check(OneOf({"lanes", "quadrants"}));
    demoCmd->add_option("--byte-order", demo.byteOrder, "Byte order of the header fields")
        ->type_name("little|big")
        ->check(OneOf({"little", "big"}));
    demoCmd->add_option("--correction", demo.correction, "Fixed-pattern correction")
        ->type_name("none|offset|offset-gain")
        ->check(OneOf({"none", "offset", "offset-gain"}));
    demoCmd->add_option("--first-number", demo.firstNumber,
                        "Recorded number of frame 0 (negative: frames before the trigger)")
        ->type_name("N")
        ->check(WholeNumber());

    MeasureCommands measure(app);

    // A status of 0 or more ends main at once. A negative status means a subcommand is ready to
    // run.
    if (const int status = ParseArguments(app, argc, argv); status >= 0) {
        return status;
    }
    try {
        // The commands are tried in this order. Demo is the one left when no other command was
        // parsed, since exactly one is required.
        if (infoCmd->parsed()) {
            return RunInfo(info);
        }
        if (convertCmd->parsed()) {
            return RunConvertCommand(convert);
        }
        if (exportCommand.Parsed()) {
            return exportCommand.Run();
        }
        if (verifyCmd->parsed()) {
            return RunVerify(manifests, stdout, stderr);
        }
        if (measure.Parsed()) {
            return measure.Run();
        }
        return RunDemo(demo);
    } catch (const std::bad_alloc&) {
        // The file for the out-of-memory message is chosen from whichever command ran. Any command
        // other than info, convert and export falls through to demo.file.
        const std::string& file = infoCmd->parsed()      ? info.file
                                  : convertCmd->parsed() ? convert.request.recordings.front()
                                  : exportCommand.Parsed() ? exportCommand.FirstRecording()
                                                         : demo.file;
        return Fail(file + ": out of memory");
    }
}
