/*
 * A worker thread looks through the top-level windows about every 20 ms, picks out the message
 * boxes of the watched processes and presses a button in each one it has not handled yet. Answers
 * are taken from the script by position. What a box showed is recorded before its button is
 * pressed, so code that was waiting on the box already finds it in Boxes(). Both threads use that
 * record, under the mutex; the list of answered handles is touched by the worker alone.
 */
#include "win_msgbox_driver.h"

#include <algorithm>

#include "win_test_support.h"

namespace {

const int MSGBOX_TEXT_ID = 0xFFFF;
const int MSGBOX_ICON_ID = 0x0440;

struct EnumState {
    std::vector<DWORD> processIds;
    std::vector<HWND> boxes;
};

BOOL CALLBACK CollectBox(HWND hWnd, LPARAM lParam)
{
    EnumState* pState = reinterpret_cast<EnumState*>(lParam);
    DWORD dwProcessId = 0;
    GetWindowThreadProcessId(hWnd, &dwProcessId);
    char szClass[16] = "";
    GetClassNameA(hWnd, szClass, sizeof szClass);
    if (std::find(pState->processIds.begin(), pState->processIds.end(), dwProcessId) !=
            pState->processIds.end() &&
        std::string(szClass) == "#32770" &&
        IsWindowVisible(hWnd) && GetDlgItem(hWnd, MSGBOX_TEXT_ID))
        pState->boxes.push_back(hWnd);
    return TRUE;
}

std::string WindowText(HWND hWnd)
{
    char szText[2048] = "";
    GetWindowTextA(hWnd, szText, sizeof szText);
    return szText;
}

} // namespace

// The thread starts inside the initializer list, which works because m_thread is declared last:
// Loop() uses the other members from its first round.
MessageBoxDriver::MessageBoxDriver(std::vector<int> answers, DWORD dwProcessId,
                                   bool bChildrenToo)
    : m_answers(std::move(answers)), m_dwProcessId(dwProcessId), m_bChildrenToo(bChildrenToo),
      m_thread([this] { Loop(); })
{
}

MessageBoxDriver::~MessageBoxDriver()
{
    m_bStop = true;
    m_thread.join();
}

std::vector<AnsweredBox> MessageBoxDriver::Boxes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_boxes;
}

void MessageBoxDriver::Loop()
{
    while (!m_bStop) {
        // Asked again each round, so that processes started since the last one can count too.
        EnumState state{ProcessAndChildren(m_dwProcessId, m_bChildrenToo), {}};
        EnumWindows(&CollectBox, reinterpret_cast<LPARAM>(&state));
        for (HWND hBox : state.boxes)
            if (std::find(m_answered.begin(), m_answered.end(), hBox) == m_answered.end())
                Answer(hBox);
        Sleep(20);
    }
}

void MessageBoxDriver::Answer(HWND hBox)
{
    AnsweredBox box{};
    box.strCaption = WindowText(hBox);
    box.strText = WindowText(GetDlgItem(hBox, MSGBOX_TEXT_ID));
    box.hIcon = reinterpret_cast<HICON>(
        SendMessageA(GetDlgItem(hBox, MSGBOX_ICON_ID), STM_GETICON, 0, 0));
    std::size_t nIndex = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        nIndex = m_boxes.size();
    }
    // With the script {IDNO}, box 0 gets IDNO; box 1 is past the end and gets No if it has that
    // button, else OK.
    box.bScripted = nIndex < m_answers.size();
    box.nAnswer = box.bScripted ? m_answers[nIndex] : (GetDlgItem(hBox, IDNO) ? IDNO : IDOK);
    HWND hButton = GetDlgItem(hBox, box.nAnswer);
    // The box lacks the chosen button: it is cancelled instead, and recorded as a fallback even if
    // the script had an entry for it.
    if (!hButton) {
        box.bScripted = false;
        box.nAnswer = IDCANCEL;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back(box);
    }
    m_answered.push_back(hBox);
    if (hButton)
        SendMessageA(hButton, BM_CLICK, 0, 0);
    else
        PostMessageA(hBox, WM_COMMAND, IDCANCEL, 0);
}

HICON MessageBoxIcon(UINT nIconStyle)
{
    switch (nIconStyle) {
    case MB_ICONQUESTION:
        return LoadIconA(nullptr, IDI_QUESTION);
    case MB_ICONEXCLAMATION:
        return LoadIconA(nullptr, IDI_EXCLAMATION);
    case MB_ICONSTOP:
        return LoadIconA(nullptr, IDI_HAND);
    default:
        return LoadIconA(nullptr, IDI_ASTERISK);
    }
}
