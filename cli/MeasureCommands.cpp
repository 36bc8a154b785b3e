// SPDX-License-Identifier: BSD-3-Clause
#include "cli/MeasureCommands.h"

#include "cli/Escape.h"
#include "cli/MeasureTable.h"
#include "cli/FrameOptions.h"
#include "cli/Usage.h"
#include "convert/Signals.h"
#include "measure/Line.h"
#include "measure/RegionSeries.h"
#include "recording/RecordingInfo.h"
#include "recording/TimeBase.h"
#include "recording/VornReader.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kExitFailure = 1;
// Follows the shell convention of 128 plus SIGINT. It is used when no received signal can be
// raised again.
constexpr int kExitInterrupted = 130;

// Set through the pointer given to InstallInterruptHandlers. The stats row callback polls it and
// asks the scan to stop once it is true.
std::atomic<bool> g_interrupted{false};

// The message goes through PrintableName before printing. Returning kExitFailure lets callers
// write return Fail(...).
int Fail(const std::string& message) {
    std::fprintf(stderr, "quorvane-cli: %s\n", PrintableName(message).c_str());
    return kExitFailure;
}

// Four comma-separated numbers filling `text` (blanks around them allowed).
template <typename Number>
bool ReadFour(const std::string& text, Number (&values)[4]) {
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        while (at < end && *at == ' ') {
            ++at;
        }
        // from_chars accepts no leading '+' and no blanks, so the spaces around each number are
        // skipped here; tabs are not. For int, "1.5" stops at '.', which is not a comma, so the
        // text is refused; for double it reads 1.5.
        const auto [stop, failure] = std::from_chars(at, end, values[i]);
        if (failure != std::errc{}) {
            return false;
        }
        at = stop;
        while (at < end && *at == ' ') {
            ++at;
        }
        // Requires exactly four numbers: " 100, 80 ,64,64" passes, "1,2,3" fails for lack of a
        // third comma, and "1,2,3,4,5" fails the end check below.
        if (i < 3 && (at == end || *at++ != ',')) {
            return false;
        }
    }
    return at == end;
}

// Opens a recording for stats and profile; false after the failure line.
// It refuses what info and convert refuse, with the same reason (the
// system's words for a missing or unreadable file).
bool OpenRecording(const std::string& file, int correction, VornReader& reader) {
    // ReadRecordingInfo runs first so refusals match those of info and convert. Only then does
    // reader.Open run, and a zero return from it is reported with VornErrorText of its error.
    // stats passes 0 as correction and profile passes 1.
    RecordingInfo info;
    std::string reason;
    if (!ReadRecordingInfo(file, info, reason)) {
        Fail("cannot open " + file + ": " + reason);
        return false;
    }
    if (reader.Open(file.c_str(), correction) == 0) {
        Fail("cannot open " + file + ": " + VornErrorText(reader.error));
        return false;
    }
    return true;
}

TableFormat FormatOf(bool csv, bool json) {
    // csv wins if both flags are set, although the parser's excludes rule keeps --csv and --json
    // apart.
    return csv ? TableFormat::Csv : json ? TableFormat::Json : TableFormat::Text;
}

} // namespace

// Holds the values CLI11 writes while parsing. file, shape, rate, csv and json are bound in both
// subcommands, which works because only one subcommand runs per command line.
struct MeasureCommands::Args {
    CLI::App* statsCmd = nullptr;
    CLI::App* profileCmd = nullptr;
    std::string file;
    std::string shape; // --region or --line
    bool ellipse = false;
    std::optional<std::string> first;
    std::optional<std::string> last;
    std::optional<std::string> frame;
    int step = 1;
    std::optional<std::string> rate;
    bool csv = false;
    bool json = false;

    int RunStats();
    int RunProfile();
    bool ReadFrame(const TimeBase& time, const char* option, const std::optional<std::string>& text,
                   int& index, const char* command) const;
};

// --first, --last or --frame as an index, a recorded number or a time.
bool MeasureCommands::Args::ReadFrame(const TimeBase& time, const char* option,
                                      const std::optional<std::string>& text, int& index,
                                      const char* command) const {
    // An absent option leaves index as it was, so the request's default, or the caller's, stands.
    if (!text) {
        return true;
    }
    int32_t found = 0;
    std::string error;
    // TimeBase resolves an index, a recorded number such as "#-476" or a time such as "-240us"
    // using the first recorded number, the frame count and the rate. On failure, error holds the
    // reason shown after the option and its text.
    if (!time.ParseFrame(*text, found, error)) {
        Usage(std::string(option) + " " + *text + ": " + error, command);
        return false;
    }
    index = found;
    return true;
}

int MeasureCommands::Args::RunStats() {
    SeriesRequest request;
    int values[4] = {};
    if (!ReadFour(shape, values)) {
        return Usage("--region takes X,Y,W,H in pixels, e.g. 100,80,64,64", "stats");
    }
    request.region = {values[0], values[1], values[2], values[3], ellipse};
    if (!ReadRateOption(rate, request.rate, "stats")) {
        return kExitUsage;
    }
    // This reader supplies only the numbering and frame count for TimeBase. ScanRegionSeries is
    // given the file by name in request.recording.
    VornReader header;
    if (!OpenRecording(file, 0, header)) {
        return kExitFailure;
    }
    const TimeBase time(header.firstFrameNo, header.GetFrameCount(), request.rate);
    if (!ReadFrame(time, "--first", first, request.first, "stats") ||
        !ReadFrame(time, "--last", last, request.last, "stats")) {
        return kExitUsage;
    }
    request.recording = file;
    request.step = step;

    const TableFormat format = FormatOf(csv, json);
    std::optional<TableWriter> table;
    InstallInterruptHandlers(&g_interrupted);
    // The table is created at the first sample, so a request refused before any sample prints the
    // usage message with no header. The callback returns false once g_interrupted is set, which
    // asks the scan to stop.
    const SeriesResult result = ScanRegionSeries(request, [&](const RegionSample& sample) {
        if (!table) {
            table.emplace(stdout, format,
                          std::vector<TableColumn>{{"index", 7}, {"number", 8}, {"time_s", 14},
                                                   {"mean", 10}, {"std", 10}, {"min", 5},
                                                   {"max", 5}, {"pixels", 9}});
        }
        const RegionStats& stats = sample.stats;
        table->Row({WholeCell(sample.index), WholeCell(sample.number),
                    sample.seconds ? TableCell(SecondsText(*sample.seconds)) : std::nullopt,
                    FractionCell(stats.mean, format), FractionCell(stats.stddev, format),
                    WholeCell(stats.min), WholeCell(stats.max), WholeCell(stats.pixels)});
        return !g_interrupted.load();
    });
    if (result.status == SeriesStatus::Refused) {
        return Usage(result.message, "stats");
    }
    if (table) {
        // Finish runs before a failure is reported, so the rows already written are completed as a
        // table ahead of the error line.
        table->Finish();
    }
    if (result.status == SeriesStatus::Failed) {
        return Fail(result.message);
    }
    if (result.status == SeriesStatus::Cancelled) {
        // stdout is flushed before the signal is raised again, since a default SIGINT ends the
        // process without writing its buffers. A zero result means nothing was re-raised, so 130
        // is returned.
        std::fflush(stdout);
        const int raised = ReRaiseReceivedSignal();
        return raised != 0 ? raised : kExitInterrupted;
    }
    return 0;
}

int MeasureCommands::Args::RunProfile() {
    double values[4] = {};
    if (!ReadFour(shape, values)) {
        return Usage("--line takes X0,Y0,X1,Y1 in pixels, e.g. 10,20,200,20", "profile");
    }
    // Coordinates are doubles, so the ends may lie between pixels. CheckLine tests them against
    // the frame size once the recording is open.
    const Line line{values[0], values[1], values[2], values[3]};
    std::optional<double> rateValue;
    if (!ReadRateOption(rate, rateValue, "profile")) {
        return kExitUsage;
    }
    VornReader reader;
    if (!OpenRecording(file, 1, reader)) {
        return kExitFailure;
    }
    const auto [width, height] = reader.GetFrameSize();
    if (const std::string problem = CheckLine(line, width, height); !problem.empty()) {
        return Usage(problem, "profile");
    }
    int index = 0;
    // --frame is required, so ReadFrame always sets index here; the 0 is only its starting value.
    if (!ReadFrame(TimeBase(reader.firstFrameNo, reader.GetFrameCount(), rateValue), "--frame",
                   frame, index, "profile")) {
        return kExitUsage;
    }
    // The buffer size is computed in size_t. bytes is one frame at two bytes per sample, and
    // reading less than a whole frame is a failure.
    std::vector<uint16_t> samples(static_cast<size_t>(width) * static_cast<size_t>(height));
    const int32_t bytes = width * height * 2;
    if (reader.ReadFrame(samples.data(), index, bytes) != bytes) {
        return Fail(file + ": frame " + std::to_string(index) + " could not be read whole");
    }
    const std::vector<double> along = LineProfile(samples.data(), width, height, line);
    const TableFormat format = FormatOf(csv, json);
    TableWriter table(stdout, format, {{"position", 10}, {"x", 10}, {"y", 10}, {"value", 10}});
    const double end = static_cast<double>(along.size() - 1);
    for (size_t i = 0; i < along.size(); ++i) {
        const double t = static_cast<double>(i) / end;
        table.Row({FractionCell(LineLength(line) * t, format),
                   FractionCell(line.x0 + (line.x1 - line.x0) * t, format),
                   FractionCell(line.y0 + (line.y1 - line.y0) * t, format),
                   FractionCell(along[i], format)});
    }
    table.Finish();
    return 0;
}

// Registers both subcommands on app and binds every option to the one Args. The loop below adds
// --rate, --csv and --json to each subcommand, with --json excluding --csv.
MeasureCommands::MeasureCommands(CLI::App& app) : m_args(std::make_unique<Args>()) {
    Args& a = *m_args;
    a.statsCmd = app.add_subcommand("stats", "Statistics of a region, one row per frame");
    a.statsCmd->add_option("FILE", a.file, "Recording (.vrn)")->required();
    a.statsCmd->add_option("--region", a.shape, "The region's rectangle in pixels")
        ->type_name("X,Y,W,H")
        ->required();
    a.statsCmd->add_flag("--ellipse", a.ellipse, "The ellipse inscribed in the rectangle");
    // default_str sets only the default shown in help. Without --first, ReadFrame leaves
    // request.first at the value SeriesRequest gives it.
    a.statsCmd
        ->add_option("--first", a.first,
                     "First frame: an index (12), a recorded number (#-476) or a time (-240us)")
        ->type_name("FRAME")
        ->default_str("0");
    a.statsCmd->add_option("--last", a.last, "Last frame, inclusive (default: the last)")
        ->type_name("FRAME");
    a.statsCmd->add_option("--step", a.step, "Every Nth frame")->type_name("N")->check(WholeNumber(1));

    a.profileCmd = app.add_subcommand("profile", "Values along a line in one frame");
    a.profileCmd->add_option("FILE", a.file, "Recording (.vrn)")->required();
    a.profileCmd->add_option("--line", a.shape, "The line's ends in pixels")
        ->type_name("X0,Y0,X1,Y1")
        ->required();
    a.profileCmd
        ->add_option("--frame", a.frame,
                     "Frame: an index (12), a recorded number (#-476) or a time (-240us)")
        ->type_name("FRAME")
        ->required();

    for (CLI::App* command : {a.statsCmd, a.profileCmd}) {
        command->add_option("--rate", a.rate, "Recording rate, frames per second (50000, 50k)")
            ->type_name("R");
        CLI::Option* csv = command->add_flag("--csv", a.csv, "CSV with a header line");
        command->add_flag("--json", a.json, "A JSON array of objects")->excludes(csv);
    }
}

// Defined here, where Args is complete, because the unique_ptr member must see the full type to
// delete it.
MeasureCommands::~MeasureCommands() = default;

// True when either subcommand appeared on the command line; Run is meant to be called only then.
bool MeasureCommands::Parsed() const {
    return m_args->statsCmd->parsed() || m_args->profileCmd->parsed();
}

int MeasureCommands::Run() {
    try {
        // Any parsed command other than stats runs profile. A bad_alloc from either, such as one
        // for the frame buffer, becomes an out-of-memory line and exit status 1.
        return m_args->statsCmd->parsed() ? m_args->RunStats() : m_args->RunProfile();
    } catch (const std::bad_alloc&) {
        return Fail(m_args->file + ": out of memory");
    }
}
