#ifndef TESTS_SETUP_WIN_MSGBOX_DRIVER_H
#define TESTS_SETUP_WIN_MSGBOX_DRIVER_H

#include "framework/winsupport.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A message box that the driver saw and answered.
struct AnsweredBox {
    std::string strCaption;
    std::string strText;
    HICON hIcon;     // the box's icon as the icon control holds it
    int nAnswer;     // the button pressed
    bool bScripted;  // the answer came from the script (not a fallback)
};

// Answers the message boxes ("#32770" windows with a text control 0xFFFF)
// of one process from a second thread, in the order they appear, with the
// scripted buttons. Boxes beyond the script are answered No, else OK, so
// a test never hangs; they show up in Boxes() for the test to reject.
// With bChildrenToo the boxes of the processes it started count too.
class MessageBoxDriver {
public:
    explicit MessageBoxDriver(std::vector<int> answers, DWORD dwProcessId = GetCurrentProcessId(),
                              bool bChildrenToo = false);
    ~MessageBoxDriver();

    MessageBoxDriver(const MessageBoxDriver&) = delete;
    MessageBoxDriver& operator=(const MessageBoxDriver&) = delete;

    std::vector<AnsweredBox> Boxes() const;

private:
    void Loop();
    void Answer(HWND hBox);

    std::vector<int> m_answers;
    DWORD m_dwProcessId;
    bool m_bChildrenToo;
    mutable std::mutex m_mutex;
    std::vector<AnsweredBox> m_boxes;
    std::vector<HWND> m_answered;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The icon a message box of the given MB_ICON... style shows.
HICON MessageBoxIcon(UINT nIconStyle);

#endif
