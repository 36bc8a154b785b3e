// SPDX-License-Identifier: BSD-3-Clause
#include "app/ExportRun.h"

#include "app/CChildFrame.h"
#include "app/CMainFrame.h"
#include "app/ConversionBar.h"
#include "app/DocTemplate.h"
#include "app/TimeAxis.h"
#include "display/CVornView.h"
#include "recording/CVornDoc.h"

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

namespace {

// The command's identifier, carried as the action's data.
constexpr int kExportCommand = 32801; // ID_FILE_EXPORT

// Engine paths are 8-bit strings; QFile::decodeName turns them into a QString, and native
// separators make them read as the platform writes paths in the status line.
QString FsName(const std::string& path) {
    return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
}

// The engine counts in int64_t but QProgressBar takes int: negatives become 0 and anything above
// INT_MAX becomes INT_MAX, so 3000000000 shows as 2147483647.
int Clamped(int64_t value) {
    return static_cast<int>(std::clamp<int64_t>(value, 0, INT_MAX));
}

} // namespace

// The action belongs to the main frame and goes into the File menu right after `after`. Its
// enabled state is refreshed whenever the menu opens, another child window is activated or the set
// of documents changes.
ExportCommand::ExportCommand(CMainFrame* frame, QMenu* fileMenu, QAction* after)
    : QObject(frame), m_pFrame(frame) {
    m_pAction = new QAction(tr("&Export...\tCtrl+E"), frame);
    m_pAction->setObjectName(QStringLiteral("ID_FILE_EXPORT"));
    m_pAction->setData(kExportCommand);
    m_pAction->setStatusTip(tr("Export the recording as a video, a PNG sequence or an OME-TIFF stack"));
    m_pAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(m_pAction, &QAction::triggered, this, &ExportCommand::OnExport);
    frame->addAction(m_pAction); // the shortcut works whichever menu is shown
    if (fileMenu) {
        const QList<QAction*> items = fileMenu->actions();
        const qsizetype at = items.indexOf(after);
        // When `after` is the last item or is missing, value() yields nullptr and insertAction
        // appends at the end of the menu.
        fileMenu->insertAction(at >= 0 ? items.value(at + 1) : nullptr, m_pAction);
        connect(fileMenu, &QMenu::aboutToShow, this, &ExportCommand::UpdateAction);
    }
    connect(frame->MdiArea(), &QMdiArea::subWindowActivated, this, &ExportCommand::UpdateAction);
    connect(frame->GetDocTemplate(), &DocTemplate::documentsChanged, this,
            &ExportCommand::UpdateAction);
    UpdateAction();
}

void ExportCommand::UpdateAction() {
    // Enabled only with an active recording and no run in progress.
    m_pAction->setEnabled(m_pFrame->GetActiveDocument() != nullptr && !m_pFrame->m_bBusy);
}

// Copies the conversion bar's range, depth and the view's state at the moment the dialog opens. A
// visible crop is offered only when the zoom is not fit and the shown area is narrower or shorter
// than the recording. For example, a 512x512 recording showing 200x512 from x=100 gives the crop
// {100, 0, 200, 512}.
ExportSetup ExportCommand::SetupFor(CVornDoc& doc) const {
    ExportSetup setup;
    setup.recording = doc.GetPathName();
    setup.frames = doc.m_nFrameCount;
    // Any range mode other than 0 counts as all frames.
    setup.all = m_pFrame->m_nRangeMode != 0;
    setup.first = m_pFrame->m_nStartFrame;
    setup.last = m_pFrame->m_nEndFrame;
    setup.range = doc.GetDisplayRange();
    if (const TimeAxis* time = m_pFrame->Time())
        setup.rate = time->RateOf(doc);
    // Bit selection 0 is the bar's 8-bit depth.
    setup.eightBits = m_pFrame->m_nBitSel == 0;
    const CChildFrame* child = m_pFrame->MDIGetActive();
    if (child)
        setup.scale = child->GetScale();
    const CVornView* view = child ? child->GetActiveView() : nullptr;
    if (view && !view->Zoom().IsFit()) {
        const DibRect& shown = view->ShownArea();
        const bool part = shown.width < doc.m_nWidth || shown.height < doc.m_nHeight;
        if (part && shown.width > 0 && shown.height > 0)
            setup.visible = CropRect{shown.x, shown.y, shown.width, shown.height};
    }
    return setup;
}

void ExportCommand::OnExport() {
    CVornDoc* doc = m_pFrame->GetActiveDocument();
    if (!doc || m_pFrame->m_bBusy)
        return;
    // Held as a QPointer so that closing the window while the dialog is open is detected instead
    // of leaving a dangling pointer.
    const QPointer<CChildFrame> window = m_pFrame->MDIGetActive();
    ExportDialog dialog(SetupFor(*doc), m_browse, m_pFrame);
    // m_runner, when set, runs the dialog in place of exec().
    const bool accepted = m_runner ? m_runner(dialog) : dialog.exec() == QDialog::Accepted;
    // The dialog ran an event loop: the recording's window may have gone.
    if (!accepted || window.isNull() || m_pFrame->m_bBusy)
        return;
    // Choices are saved only for an accepted dialog that goes on to run.
    dialog.SaveChoices();
    Run(doc, dialog.Request());
}

// Runs RunExport on a worker thread while the GUI thread spins a nested event loop. A timer every
// 50 ms copies the frame's abort flag into the atomic the engine polls, and progress is posted
// back to the GUI thread. The loop quits once the worker has stored the summary.
ExportSummary ExportCommand::Run(CVornDoc* doc, const ExportRequest& request) {
    // A QPointer, because the bar can be destroyed during the nested loop; the progress lambdas
    // test it before use.
    const QPointer<QProgressBar> bar =
        m_pFrame->DlgBar() ? m_pFrame->DlgBar()->Progress() : nullptr;
    if (bar) {
        // Range 0..1 at value 0 shows an empty bar until the first progress report arrives.
        bar->setRange(0, 1);
        bar->setValue(0);
    }
    m_pFrame->BeginRun(doc);
    // Disabled for the whole run; UpdateAction after EndRun restores the state that applies then.
    m_pAction->setEnabled(false);

    std::atomic<bool> cancel{false};
    QEventLoop loop;
    // Abort and Escape set the frame's abort flag; the engine sees the cancel
    // at its next frame.
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (m_pFrame->m_bAbort)
            cancel.store(true);
    });
    poll.start(50);
    ExportHooks hooks;
    hooks.cancel = &cancel;
    // Called on the worker thread; the queued call sets the bar on the loop's thread. A total of 0
    // still gives the range 0..1, so the bar never becomes Qt's busy indicator, and 5 of 20 shows
    // a quarter.
    hooks.progress = [&loop, bar](int64_t done, int64_t total) {
        QMetaObject::invokeMethod(&loop, [bar, done, total] {
            if (bar) {
                bar->setRange(0, std::max(1, Clamped(total)));
                bar->setValue(Clamped(done));
            }
        }, Qt::QueuedConnection);
    };
    ExportSummary summary;
    {
        // The worker captures locals by reference; the block's end joins the jthread, so summary,
        // hooks and cancel outlive it and summary is complete before it is read.
        std::jthread worker([&] {
            summary = RunExport(request, hooks);
            // Queued, so a worker that finishes before loop.exec() starts still quits the loop
            // once the loop processes its events.
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
    }
    poll.stop();
    m_pFrame->EndRun();
    UpdateAction();
    m_pFrame->SetStatusLine(SummaryLine(summary));
    return summary;
}

// Priority: a usage error, then the first failed or refused recording, then cancellation, then
// success. A cancelled run that kept 3 files reports those 3 and the folder of the first one.
QString ExportCommand::SummaryLine(const ExportSummary& summary) {
    if (!summary.usageError.empty())
        return tr("Cannot export: %1").arg(ExportRefusalText(summary.usageError));
    for (const ExportReport& report : summary.recordings) {
        if (report.status == ExportReport::Status::Failed ||
            report.status == ExportReport::Status::Refused)
            return tr("Export failed: %1").arg(ExportRefusalText(report.message));
    }
    std::vector<std::string> files;
    for (const ExportReport& report : summary.recordings)
        files.insert(files.end(), report.files.begin(), report.files.end());
    if (summary.cancelled) {
        // A sequence keeps its complete first files, as a conversion does.
        if (files.empty())
            return tr("Export aborted; no file was kept");
        return tr("Export aborted; the first %1 files were kept in %2")
            .arg(files.size())
            .arg(QFileInfo(FsName(files.front())).path());
    }
    if (files.size() == 1)
        return tr("Exported %1 frames to %2").arg(summary.frames).arg(FsName(files.front()));
    // No files and no cancellation leaves the folder empty.
    const QString folder = files.empty() ? QString() : QFileInfo(FsName(files.front())).path();
    return tr("Exported %1 frames as %2 files to %3")
        .arg(summary.frames)
        .arg(files.size())
        .arg(QDir::toNativeSeparators(folder));
}
