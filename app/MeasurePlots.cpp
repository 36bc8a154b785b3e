// SPDX-License-Identifier: BSD-3-Clause
#include "app/MeasurePlots.h"

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/LineProfileWindow.h"
#include "app/PlotOverTimeWindow.h"
#include "app/RunReport.h"
#include "recording/CVornDoc.h"

#include <algorithm>

namespace {

// The refusals of the region and line checks; the shape and the frame size
// are the arguments.
constexpr ReasonPattern kShapeRefusals[] = {
    {"^region (\\S+) is empty \\(the frame is (.+)\\)$",
     QT_TRANSLATE_NOOP("MeasurePlots", "region %1 is empty (the frame is %2)")},
    {"^region (\\S+) does not lie inside the frame of (.+)$",
     QT_TRANSLATE_NOOP("MeasurePlots", "region %1 does not lie inside the frame of %2")},
    {"^line (\\S+) is empty \\(the frame is (.+)\\)$",
     QT_TRANSLATE_NOOP("MeasurePlots", "line %1 is empty (the frame is %2)")},
    {"^line (\\S+) does not lie inside the frame of (.+)$",
     QT_TRANSLATE_NOOP("MeasurePlots", "line %1 does not lie inside the frame of %2")},
};

// The frames the frame bar plays for `doc`: the conversion bar's range while
// `doc` is the active recording, else the range stored with it.
std::pair<int, int> BarRange(const CMainFrame* main, const CVornDoc& doc) {
    // With 100 frames, last is 99. A stored range of 20 to 300 becomes 20 to 99, and an end below
    // the start is raised to the start, so the pair is always ordered and inside the recording.
    const int last = doc.m_nFrameCount - 1;
    int start = 0;
    int end = last;
    bool all = true;
    // The main frame's range fields are used only for the document it is tracking; any other
    // document falls back to its own stored range.
    if (main && main->m_pTrackedDoc == &doc) {
        all = main->m_nRangeMode != 0;
        start = main->m_nStartFrame;
        end = main->m_nEndFrame;
    } else {
        all = doc.GetFrameRange(&start, &end) != 0;
    }
    if (all)
        return {0, last};
    start = std::clamp(start, 0, last);
    return {start, std::clamp(end, start, last)};
}

// Raising and activating after show brings the new plot in front of the recording's window, which
// has the focus when the plot opens.
void Show(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

// Hands the English refusal and the four patterns to TranslatedByPattern under the MeasurePlots
// context.
QString ShapeRefusalText(const std::string& english) {
    return TranslatedByPattern(english, "MeasurePlots", kShapeRefusals);
}

void OpenPlotOverTime(CChildFrame* frame, const Region& region) {
    CVornDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    // The main frame can be null when the frame's top-level window is not a CMainFrame. A refusal
    // then shows no message, and BarRange uses the document's stored range.
    auto* main = qobject_cast<CMainFrame*>(frame->window());
    if (const std::string refused = CheckRegion(region, doc->m_nWidth, doc->m_nHeight);
        !refused.empty()) {
        if (main)
            main->ShowMessage(ShapeRefusalText(refused));
        return;
    }
    // Only the plot over time takes a frame range; the line profile follows the shown frame
    // instead.
    const auto [first, last] = BarRange(main, *doc);
    Show(new PlotOverTimeWindow(frame, region, first, last)); // owned by the frame
}

void OpenLineProfile(CChildFrame* frame, const Line& line) {
    CVornDoc* doc = frame ? frame->GetActiveDocument() : nullptr;
    if (!doc)
        return;
    if (const std::string refused = CheckLine(line, doc->m_nWidth, doc->m_nHeight);
        !refused.empty()) {
        if (auto* main = qobject_cast<CMainFrame*>(frame->window()))
            main->ShowMessage(ShapeRefusalText(refused));
        return;
    }
    Show(new LineProfileWindow(frame, line)); // owned by the frame
}
