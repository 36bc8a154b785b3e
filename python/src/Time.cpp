// SPDX-License-Identifier: BSD-3-Clause
// The time axis for the Python package: rates, frame numbers, times and the
// frame nearest a time, all from the core's TimeBase, and the description
// `quorvane-cli info --json` prints.
#include "Time.h"

#include "convert/RecordingDescription.h"
#include "recording/RecordingInfo.h"
#include "recording/TimeBase.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace {

// Parses `text` with the core's ParseRate; when that fails, the message ParseRate wrote becomes
// the text of a Python ValueError, so nothing is returned.
double ReadRate(const std::string& text) {
    double rate = 0;
    std::string error;
    if (!ParseRate(text, rate, error)) {
        throw py::value_error(error);
    }
    return rate;
}

// Returns the rate unchanged when CheckRate gives an empty reason, and raises any non-empty reason
// as a ValueError. Every rate-taking binding below passes its rate through here before building a
// TimeBase, so a bad rate raises before any array is allocated.
double CheckedRate(double rate) {
    if (std::string why = CheckRate(rate); !why.empty()) {
        throw py::value_error(why);
    }
    return rate;
}

// The array is sized by TimeBase::Count(), not by the raw `count` argument, and entry i holds
// NumberOf(i). mutable_unchecked skips pybind11's bounds checks, so the loop must stop at that
// same Count().
py::array_t<int64_t> FrameNumbers(int32_t first, int32_t count) {
    const TimeBase time(first, count);
    py::array_t<int64_t> numbers(time.Count());
    auto out = numbers.mutable_unchecked<1>();
    for (int32_t i = 0; i < time.Count(); ++i) {
        out(i) = time.NumberOf(i);
    }
    return numbers;
}

// This is the same loop as FrameNumbers, except that TimeOf(i) is dereferenced for each entry.
// That is only reached once CheckedRate has accepted the rate.
py::array_t<double> Times(int32_t first, int32_t count, double rate) {
    const TimeBase time(first, count, CheckedRate(rate));
    py::array_t<double> times(time.Count());
    auto out = times.mutable_unchecked<1>();
    for (int32_t i = 0; i < time.Count(); ++i) {
        out(i) = *time.TimeOf(i);
    }
    return times;
}

// When the recording cannot be read, the ValueError names both the path and the reader's error. An
// absent rate reaches FormatInfoJson as nullopt.
std::string InfoJson(const std::string& path, std::optional<double> rate) {
    RecordingInfo info;
    std::string error;
    if (!ReadRecordingInfo(path, info, error)) {
        throw py::value_error("cannot open " + path + ": " + error);
    }
    return FormatInfoJson(info, rate);
}

} // namespace

// Each lambda builds a fresh TimeBase from `first` and `count` on every call, so nothing is kept
// between Python calls.
void BindTime(py::module_& m) {
    m.def("parse_rate", &ReadRate, py::arg("text"),
          "Frames per second from '50000', '50k' or '1.2M'; ValueError otherwise.");
    m.def("check_rate", &CheckedRate, py::arg("rate"),
          "The rate itself; ValueError when it is not a usable rate.");
    m.def("frame_numbers", &FrameNumbers, py::arg("first"), py::arg("count"));
    m.def("times", &Times, py::arg("first"), py::arg("count"), py::arg("rate"));
    m.def(
        "trigger_index",
        [](int32_t first, int32_t count) { return TimeBase(first, count).TriggerIndex(); },
        py::arg("first"), py::arg("count"));
    m.def(
        "index_of_number",
        [](int32_t first, int32_t count, int64_t number) {
            return TimeBase(first, count).IndexOfNumber(number);
        },
        py::arg("first"), py::arg("count"), py::arg("number"));
    m.def(
        "index_of_time",
        [](int32_t first, int32_t count, double rate, double seconds) {
            return TimeBase(first, count, CheckedRate(rate)).IndexNearestTime(seconds);
        },
        py::arg("first"), py::arg("count"), py::arg("rate"), py::arg("seconds"));
    m.def(
        "parse_frame",
        [](int32_t first, int32_t count, std::optional<double> rate, const std::string& text) {
            int32_t index = 0;
            std::string error;
            // The rate is optional here, so Python None builds a TimeBase without a rate.
            // ParseFrame's error text is raised unchanged.
            if (!TimeBase(first, count, rate).ParseFrame(text, index, error)) {
                throw py::value_error(error);
            }
            return index;
        },
        py::arg("first"), py::arg("count"), py::arg("rate"), py::arg("text"),
        "The index of a frame named \"12\", \"#-476\" or \"-240us\"; ValueError naming the range.");
    m.def(
        "format_time", [](double seconds) { return FormatTime(seconds); }, py::arg("seconds"));
    // `rate` defaults to None, which reaches InfoJson as nullopt.
    m.def("info_json", &InfoJson, py::arg("path"), py::arg("rate") = std::nullopt,
          "The object `quorvane-cli info --json [--rate R]` prints, as text.");
}
