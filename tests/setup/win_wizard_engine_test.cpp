// The wizard engine with pages of the test's own (template 900) on the
// setup's frame template: the rules the setup's pages cannot show. Each
// hook call is written to a log that the tests compare.
#include "framework/winsupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "framework/exceptions.h"
#include "res/resource.h"
#include "wizard/wizarddialog.h"
#include "wizard_robot.h"

namespace {

// Templates of the test pages; a page's id is its template number.
const UINT PAGE_A = 900;
// AddPages registers each page under the same number, so these values also serve as answers from
// OnWizardNext.
const UINT PAGE_B = 901;
const UINT PAGE_C = 902;

using Buttons = WizardRobot::Buttons;

// Hooks append entries while a test's script takes them out, so both sides go through the mutex.
// Entries keep the order in which the hooks ran, and the tests compare whole sequences, not single
// calls.
class HookLog {
public:
    void Add(const std::string& strEntry)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_entries.push_back(strEntry);
    }
    // The entries since the last call.
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> entries;
        // Swapping with an empty vector hands over the entries and clears the log under one lock,
        // so an entry added at the same moment lands in this batch or the next and is neither lost
        // nor seen twice.
        entries.swap(m_entries);
        return entries;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_entries;
};

// A page that records its hooks as "name:hook" and answers them as the flags below tell it. With
// the flags at their defaults it accepts everything.
class TestPage : public CWizardPage {
public:
    // The log is kept by reference and must outlive the page.
    TestPage(UINT nTemplate, const char* pszName, HookLog& log)
        : CWizardPage(nTemplate), m_strName(pszName), m_log(log) {}

    // Log returns TRUE, so the flag alone decides the answer. It stands on the left of && so that
    // a refused call is recorded too; OnQueryCancel and OnWizardFinish work the same way.
    BOOL OnCreatePage() override { return Log("create") && !m_bRefuseCreate; }
    void OnDestroyPage() override { Log("destroy"); }
    BOOL OnKillActive() override { return Log("kill"); }
    void OnSetActive() override
    {
        Log("set");
        // FALSE is 0 and is a real request to turn the button off, so the test is for >= 0 and not
        // for non-zero.
        if (m_nNextOnSetActive >= 0)
            m_pWizard->EnableNext(m_nNextOnSetActive);
        if (m_nFinishOnSetActive >= 0)
            m_pWizard->EnableFinish(m_nFinishOnSetActive);
    }
    BOOL OnQueryCancel() override { return Log("cancel") && !m_bRefuseCancel; }
    int OnWizardBack() override
    {
        Log("back");
        return 0;
    }
    int OnWizardNext() override
    {
        Log("next");
        // The entry is written before the throw, so the log still shows that the hook was reached.
        if (m_bThrowOnNext)
            throw CMemoryException();
        return m_nNextAnswer;
    }
    BOOL OnWizardFinish() override { return Log("finish") && !m_bRefuseFinish; }

    // The switches are atomic because a script can change them while the dialog is running and its
    // hooks read them.
    std::atomic<bool> m_bRefuseCreate{false};
    std::atomic<bool> m_bRefuseCancel{false};
    std::atomic<bool> m_bRefuseFinish{false};
    std::atomic<bool> m_bThrowOnNext{false};
    // 0 goes to the next page in the list, -1 stays, and another value is taken as the id of the
    // page to go to.
    std::atomic<int> m_nNextAnswer{0};
    // -1 leaves the button alone, else the state OnSetActive gives it.
    std::atomic<int> m_nNextOnSetActive{-1};
    std::atomic<int> m_nFinishOnSetActive{-1};

private:
    BOOL Log(const char* pszHook)
    {
        m_log.Add(m_strName + ":" + pszHook);
        return TRUE;
    }

    std::string m_strName;
    HookLog& m_log;
};

// A frame on the setup's template 161 with the given pages.
class EngineTest : public ::testing::Test {
protected:
    void AddPages(std::initializer_list<TestPage*> pages)
    {
        for (TestPage* pPage : pages)
            m_wizard.AddPage(pPage, pPage->GetPageId());
    }

    // Pages have to be added before this call, since DoModal runs inside it. The script runs
    // against the open dialog, and the result is the one DoModal returned.
    INT_PTR Run(const std::function<void(WizardRobot&)>& script)
    {
        m_wizard.SetPageFrameId(IDC_PAGE_FRAME);
        return RunWithRobot([this] { return m_wizard.DoModal(); }, script);
    }

    static HWND PageWindow(const TestPage& page) { return page.GetSafeHwnd(); }

    // Declared ahead of the pages, which hold a reference to it, so it is built before them and
    // destroyed after them.
    HookLog m_log;
    CWizardDialog m_wizard{IDD_WIZARD, nullptr};
    TestPage m_a{PAGE_A, "A", m_log};
    TestPage m_b{PAGE_B, "B", m_log};
    TestPage m_c{PAGE_C, "C", m_log};
};

using Log = std::vector<std::string>;

TEST_F(EngineTest, SinglePageOpensWithFinishOnlyAndFinishes)
{
    AddPages({&m_a});
    const INT_PTR nResult = Run([&](WizardRobot& robot) {
        // The first value is Back, the second Next and the last Finish. A lone page is first and
        // last at once: no Back, no Next, but Finish.
        EXPECT_EQ(robot.FrameButtons(), (Buttons{false, false, true, true}));
        EXPECT_EQ(m_log.Take(), (Log{"A:create", "A:set"}));
        robot.ClickFrame(ID_WIZFINISH);
    });
    EXPECT_EQ(nResult, ID_WIZFINISH);
    // A is killed twice: once by the Finish click before OnWizardFinish is asked, and once more
    // when the closing dialog destroys its pages.
    EXPECT_EQ(m_log.Take(), (Log{"A:kill", "A:finish", "A:kill", "A:destroy"}));
    EXPECT_FALSE(m_a.IsCreated());
}

TEST_F(EngineTest, NextTargetsAndTheirOutcome)
{
    struct Case {
        const char* pszName;
        UINT nAnswer;
        Log log;
        bool bOnB;
    };
    const Case cases[] = {
        {"0: the next page", 0, {"A:next", "B:create", "A:kill", "B:set"}, true},
        {"-1: stay", static_cast<UINT>(-1), {"A:next"}, false},
        {"an id no page has", 99, {"A:next"}, false},
        {"the page shown: hidden and shown again", PAGE_A, {"A:next", "A:kill", "A:set"}, false},
        {"the id of the next page", PAGE_B, {"A:next", "B:create", "A:kill", "B:set"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case gets its own log, pages and wizard, so no created page or button state carries
        // over from the case before.
        HookLog log;
        TestPage a(PAGE_A, "A", log), b(PAGE_B, "B", log), last(PAGE_C, "C", log);
        CWizardDialog wizard(IDD_WIZARD, nullptr);
        wizard.SetPageFrameId(IDC_PAGE_FRAME);
        wizard.AddPage(&a, PAGE_A);
        wizard.AddPage(&b, PAGE_B);
        wizard.AddPage(&last, PAGE_C);
        // The table holds UINT, so -1 is stored as 4294967295 there and becomes -1 again here.
        a.m_nNextAnswer = static_cast<int>(c.nAnswer);
        RunWithRobot([&] { return wizard.DoModal(); },
                     [&](WizardRobot& robot) {
                         // Drops the entries made while the wizard opened, so the comparison below
                         // sees only what the click caused.
                         log.Take();
                         const Buttons before = robot.FrameButtons();
                         robot.ClickFrame(ID_WIZNEXT);
                         EXPECT_EQ(log.Take(), c.log);
                         EXPECT_EQ(robot.Page(), c.bOnB ? b.GetSafeHwnd() : a.GetSafeHwnd());
                         EXPECT_EQ(wizard.GetActivePage(), c.bOnB ? &b : &a);
                         // Without a change of page the buttons must stay as they were, even when
                         // A was hidden and shown again.
                         if (!c.bOnB) {
                             EXPECT_EQ(robot.FrameButtons(), before);
                         }
                     });
    }
}

TEST_F(EngineTest, RefusedCreationKeepsTheWindowAndIsNotAskedAgain)
{
    AddPages({&m_a, &m_b});
    m_b.m_bRefuseCreate = true;
    Run([&](WizardRobot& robot) {
        m_log.Take();
        robot.ClickFrame(ID_WIZNEXT);
        // There is no "A:kill": the next page is created before the current one is asked to leave,
        // so a refused creation leaves A untouched.
        EXPECT_EQ(m_log.Take(), (Log{"A:next", "B:create"}));
        EXPECT_EQ(robot.Page(), m_a.GetSafeHwnd()) << "the first page stays shown";
        EXPECT_TRUE(m_b.IsCreated());
        EXPECT_TRUE(IsWindow(m_b.GetSafeHwnd()));
        EXPECT_FALSE(IsWindowVisible(m_b.GetSafeHwnd()));

        m_b.m_bRefuseCreate = false;
        robot.ClickFrame(ID_WIZNEXT);
        // No second "B:create": the window kept from the refused attempt is used as it is.
        EXPECT_EQ(m_log.Take(), (Log{"A:next", "A:kill", "B:set"}));
        EXPECT_EQ(robot.Page(), m_b.GetSafeHwnd());
    });
}

TEST_F(EngineTest, RefusedCancelAndFinishKeepTheWizardOpen)
{
    AddPages({&m_a});
    m_a.m_bRefuseCancel = true;
    m_a.m_bRefuseFinish = true;
    const INT_PTR nResult = Run([&](WizardRobot& robot) {
        m_log.Take();
        robot.ClickFrame(IDCANCEL);
        EXPECT_EQ(m_log.Take(), (Log{"A:cancel"}));
        robot.ClickFrame(ID_WIZFINISH);
        // OnKillActive runs before OnWizardFinish can refuse, so a page may be killed and still
        // remain the active one.
        EXPECT_EQ(m_log.Take(), (Log{"A:kill", "A:finish"}));
        EXPECT_TRUE(robot.FrameExists());
        EXPECT_EQ(robot.Page(), m_a.GetSafeHwnd());
        m_a.m_bRefuseCancel = false;
        robot.ClickFrame(IDCANCEL);
    });
    EXPECT_EQ(nResult, IDCANCEL);
}

// Next onto the last page turns Next off and Finish on whatever the page
// did; Next never turns Back on; Back onto the first page turns Back and
// Finish off and Next on, again after the page's own OnSetActive.
TEST_F(EngineTest, ButtonRulesOverrideThePagesWhereTheySay)
{
    AddPages({&m_a, &m_b, &m_c});
    // A asks for Next off, and C asks for the opposite of what the last page gets. B keeps -1 and
    // leaves the buttons alone, so its states show the wizard's own rules.
    m_a.m_nNextOnSetActive = FALSE;
    m_c.m_nNextOnSetActive = TRUE;
    m_c.m_nFinishOnSetActive = FALSE;
    Run([&](WizardRobot& robot) {
        EXPECT_EQ(robot.FrameButtons(), (Buttons{false, false, true, false}))
            << "the first page's OnSetActive turned Next off";
        // A turned Next off, so the script enables the button itself to be able to move on.
        EnableWindow(robot.FrameItem(ID_WIZNEXT), TRUE);
        robot.ClickFrame(ID_WIZNEXT);
        EXPECT_EQ(robot.Page(), m_b.GetSafeHwnd());
        EXPECT_EQ(robot.FrameButtons(), (Buttons{false, true, true, false})) << "Back stays off";
        robot.ClickFrame(ID_WIZNEXT);
        EXPECT_EQ(robot.Page(), m_c.GetSafeHwnd());
        EXPECT_EQ(robot.FrameButtons(), (Buttons{false, false, true, true})) << "last page";
        EnableWindow(robot.FrameItem(ID_WIZBACK), TRUE);
        robot.ClickFrame(ID_WIZBACK);
        EXPECT_EQ(robot.Page(), m_b.GetSafeHwnd());
        // Back is still on from the script's EnableWindow and Finish from the last page: going
        // back to a middle page clears neither.
        EXPECT_EQ(robot.FrameButtons(), (Buttons{true, true, true, true}));
        robot.ClickFrame(ID_WIZBACK);
        EXPECT_EQ(robot.Page(), m_a.GetSafeHwnd());
        // A's OnSetActive turned Next off again, yet it ends up on, so the wizard sets it after
        // the hook.
        EXPECT_EQ(robot.FrameButtons(), (Buttons{false, true, true, false})) << "first page";
    });
    const Log log = m_log.Take();
    // The script took nothing from the log, so it holds the whole run. Stepping back six entries
    // from the end is valid only if there are that many, hence ASSERT and not EXPECT.
    ASSERT_GE(log.size(), 6u);
    EXPECT_EQ(Log(log.end() - 6, log.end()),
              (Log{"A:kill", "A:destroy", "B:kill", "B:destroy", "C:kill", "C:destroy"}))
        << "every created page destroyed at the end, in list order";
}

TEST_F(EngineTest, AnExceptionInAHookEndsTheWizardAndLeavesDoModal)
{
    AddPages({&m_a, &m_b});
    m_a.m_bThrowOnNext = true;
    m_wizard.SetPageFrameId(IDC_PAGE_FRAME);
    bool bThrown = false;
    RunWithRobot(
        [&]() -> INT_PTR {
            // Caught right around DoModal, which proves that the exception passes through it to
            // the caller.
            try {
                return m_wizard.DoModal();
            } catch (const CMemoryException&) {
                bThrown = true;
                return -1;
            }
        },
        [&](WizardRobot& robot) { robot.ClickFrame(ID_WIZNEXT); });
    EXPECT_TRUE(bThrown);
    // OnWizardNext runs before the next page is created, so a throw there leaves B without a
    // window.
    EXPECT_FALSE(m_b.IsCreated()) << "the wizard went no further";
    EXPECT_EQ(m_a.GetSafeHwnd(), nullptr) << "its windows are gone";
}

} // namespace
