// SPDX-License-Identifier: BSD-3-Clause
#include "app/CChildFrame.h"

#include "app/CMainFrame.h"
#include "app/RecordingRates.h"
#include "display/CVornView.h"
#include "recording/CVornDoc.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QKeySequence>
#include <QMdiArea>
#include <QMenu>

#include <algorithm>
#include <iterator>

CChildFrame::CChildFrame(CMainFrame* mainFrame, CVornDoc* doc)
    : m_pMainFrame(mainFrame), m_pDocument(doc), m_pView(new CVornView(doc, this)) {
    // With WA_DeleteOnClose, an accepted close deletes this frame; only the ignored close in
    // closeEvent keeps it alive.
    setAttribute(Qt::WA_DeleteOnClose);
    setWidget(m_pView); // the frame owns the view from here on
    setWindowIcon(QIcon(QStringLiteral(":/icons/vorn-document.png")));
    // Title changes from the view rerun OnUpdateFrameTitle, which emits frameTitleChanged only
    // when the caption text really changes.
    connect(m_pView, &CVornView::titleChanged, this, &CChildFrame::OnUpdateFrameTitle);
    OnUpdateFrameTitle();
    // Ctrl+F4 and Ctrl+W belong to the main window, which closes the active
    // window wherever the keyboard is; the system menu keeps its item.
    if (QMenu* menu = systemMenu())
        ReleaseWindowKeys(*menu);
}

void CChildFrame::ReleaseWindowKeys(QMenu& systemMenu) {
    const QKeySequence owned[] = {QKeySequence(Qt::CTRL | Qt::Key_F4),
                                  QKeySequence(Qt::CTRL | Qt::Key_W)};
    for (QAction* action : systemMenu.actions()) {
        QList<QKeySequence> keys = action->shortcuts();
        const qsizetype before = keys.size();
        // Only shortcuts equal to one of the two owned sequences are dropped; any other keys on
        // the same action stay.
        keys.removeIf([&](const QKeySequence& key) {
            return std::find(std::begin(owned), std::end(owned), key) != std::end(owned);
        });
        // setShortcuts runs only for actions that lost a key, so untouched actions keep their
        // lists.
        if (keys.size() != before)
            action->setShortcuts(keys);
    }
}

CChildFrame::~CChildFrame() = default;

std::optional<Scale> CChildFrame::GetScale() const {
    // The document's path is decoded into a QString, and the scale is read for that file; the
    // result is empty when the recording has none.
    return ReadRecordingScale(QFile::decodeName(QByteArray::fromStdString(m_pDocument->GetPathName())));
}

void CChildFrame::ActivateFrame() {
    showMaximized();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
}

void CChildFrame::SetWindowNumber(int number) {
    if (m_nWindow == number)
        return;
    m_nWindow = number;
    OnUpdateFrameTitle();
}

QString CChildFrame::FrameTitle() const {
    QString title = QString::fromStdString(m_pDocument->GetTitle());
    // Example: document title "run" with window number 2 gives "run:2"; 0 leaves just "run".
    if (m_nWindow > 0)
        title += QLatin1Char(':') + QString::number(m_nWindow);
    return title;
}

void CChildFrame::OnUpdateFrameTitle() {
    const QString title = FrameTitle();
    // Returning on equal text stops frameTitleChanged, and so the main caption refresh, from
    // firing for no change.
    if (windowTitle() == title)
        return;
    setWindowTitle(title);
    emit frameTitleChanged();
}

void CChildFrame::closeEvent(QCloseEvent* event) {
    // A run still uses this window's document: the close waits for its end.
    if (m_pMainFrame && m_pMainFrame->IsRunUsing(m_pDocument)) {
        // The main frame closes this window once the run ends; ignoring the event keeps the frame
        // and view alive until then.
        m_pMainFrame->RequestCloseAfterRun(this);
        event->ignore();
        return;
    }
    QMdiSubWindow::closeEvent(event);
}
