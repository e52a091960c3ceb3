// The system menu and the modal message box, driven by pointer and keys.
#include "window_core_support.h"

#include <string>

namespace {

// The item at position 0 of the system menu is the one that carries the pull-down, so its
// identifier is looked up first and its MENUITEM then gives hwndSubMenu. The item starts zeroed,
// so a query that fills in nothing yields a null window.
HWND PullDownOf(HWND frame)
{
    HWND sysmenu = WinWindowFromID(frame, FID_SYSMENU);
    USHORT id = SHORT1FROMMR(WinSendMsg(sysmenu, MM_ITEMIDFROMPOSITION, 0, 0));
    MENUITEM item{};
    WinSendMsg(sysmenu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
    return item.hwndSubMenu;
}

// Walks the menu by position, because the messages that read an item or its text take an
// identifier and not a position. The result holds one entry for each position, in menu order.
std::vector<std::string> ItemTexts(HWND menu)
{
    std::vector<std::string> texts;
    SHORT count = SHORT(SHORT1FROMMR(WinSendMsg(menu, MM_QUERYITEMCOUNT, 0, 0)));
    for (SHORT i = 0; i < count; ++i) {
        USHORT id = SHORT1FROMMR(WinSendMsg(menu, MM_ITEMIDFROMPOSITION, MPFROMSHORT(i), 0));
        MENUITEM item{};
        WinSendMsg(menu, MM_QUERYITEM, MPFROM2SHORT(id, FALSE), MPFROMP(&item));
        // A separator has no text to ask for, so "-" takes its place and the entries keep the
        // positions of the items.
        if (item.afStyle & MIS_SEPARATOR) {
            texts.push_back("-");
            continue;
        }
        // The second short of the query passes the buffer's size, which limits the copy to 64
        // bytes. The zeroed buffer reads as an empty string if nothing is copied.
        char text[64] = {};
        WinSendMsg(menu, MM_QUERYITEMTEXT, MPFROM2SHORT(id, sizeof text), MPFROMP(text));
        texts.push_back(text);
    }
    return texts;
}

// Gives each test a frame whose system menu ends in a separator and an application item with
// identifier 1. The tests open the pull-down by pointer or keys and then look in the recorded
// messages for what reached the client.
class MenuTest : public WindowCoreTest {
public:
    void SetUp() override
    {
        WindowCoreTest::SetUp();
        CreateFrame(300, 200);
        pullDown = PullDownOf(frame);
        // MIT_END appends, so the order of the two inserts is the order in the menu: the separator
        // must go in first for the item to be the last one, which LastItem and the keyboard cases
        // rely on.
        MENUITEM separator{MIT_END, MIS_SEPARATOR, 0, 0, 0, 0};
        MENUITEM about{MIT_END, MIS_TEXT, 0, 1, 0, 0};
        WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&separator), nullptr);
        WinSendMsg(pullDown, MM_INSERTITEM, MPFROMP(&about), MPFROMP("~About This"));
    }
    // The centre of the system-menu button on the desktop.
    POINTL Button() const
    {
        RECTL r = DesktopRectOf(WinWindowFromID(frame, FID_SYSMENU));
        return POINTL{(r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2};
    }
    // The centre of the last item of the open pull-down.
    POINTL LastItem() const
    {
        // The y axis points up, so the last item lies at yBottom and the click lands 12 pixels
        // above that edge. The rectangle is read at the time of the call, so call this only while
        // the pull-down is open.
        RECTL r = display.WindowRect(pullDown);
        return POINTL{(r.xLeft + r.xRight) / 2, r.yBottom + 12};
    }
    // Finds the first WM_COMMAND to the client since messages was last cleared, or null. The
    // result points into messages, so it must not be used after the list is cleared.
    const RecordedMessage *CommandToClient() const
    {
        for (const RecordedMessage &m : messages)
            if (m.hwnd == client && m.msg == WM_COMMAND)
                return &m;
        return nullptr;
    }
    HWND pullDown = 0;
};

}  // namespace

TEST_F(MenuTest, InsertedItemsFollowTheStandardOnes)
{
    std::vector<std::string> texts = ItemTexts(pullDown);
    // Two standard items are looked for below and two were added, hence at least four. Stopping
    // here also keeps the index size() - 2 from wrapping round on a short list.
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[texts.size() - 2], "-");
    EXPECT_EQ(texts.back(), "~About This");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "~Close\tAlt+F4"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "~Move\tAlt+F7"), texts.end());
    // Asked through the system menu with its submenus, the item is found too.
    MENUITEM item{};
    HWND sysmenu = WinWindowFromID(frame, FID_SYSMENU);
    // TRUE in the second short extends the search to submenus. Item 1 is in the pull-down and not
    // in the system menu itself, so the query has to go down a level.
    EXPECT_TRUE(WinSendMsg(sysmenu, MM_QUERYITEM, MPFROM2SHORT(1, TRUE), MPFROMP(&item)));
    EXPECT_EQ(item.afStyle, MIS_TEXT);
}

TEST_F(MenuTest, ClickingAnItemSendsItsCommandThroughTheFrameToTheClient)
{
    display.Click(Button().x, Button().y);
    display.RunUntilIdle();
    ASSERT_TRUE(display.IsShown(pullDown));
    // The pull-down must be on the screen by now, since LastItem takes its position from the
    // window's current rectangle.
    display.Click(LastItem().x, LastItem().y);
    display.RunUntilIdle();
    EXPECT_FALSE(display.IsShown(pullDown));
    const RecordedMessage *command = CommandToClient();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(SHORT1FROMMP(command->mp1), 1);
    // The command's source is in the low word of mp2, the item's identifier in that of mp1.
    EXPECT_EQ(SHORT1FROMMP(command->mp2), CMDSRC_MENU);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
}

// A close request aimed at the pull-down must only dismiss the menu: the frame stays shown, no
// command is sent and the focus goes back to the client.
TEST_F(MenuTest, CloseRequestFromTheDisplayDismissesAnOpenPullDown)
{
    display.Click(Button().x, Button().y);
    display.RunUntilIdle();
    ASSERT_TRUE(display.IsShown(pullDown));
    // Drops what opening the menu recorded, so that the check for a command covers only the
    // dismissal.
    messages.clear();
    display.RequestClose(pullDown);
    display.RunUntilIdle();
    EXPECT_FALSE(display.IsShown(pullDown));
    EXPECT_TRUE(display.IsShown(frame));
    EXPECT_EQ(CommandToClient(), nullptr);
    EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client);
}

TEST_F(MenuTest, KeyboardOpensChoosesAndDismisses)
{
    // Up straight after opening must reach the last item, and so must two Downs. The mnemonic 'a'
    // comes from the tilde in "~About This". The flag command tells whether the keys choose the
    // item or leave the menu without a choice.
    struct Case {
        const char *what;
        std::function<void(HeadlessDisplay &)> keys;
        bool command;
    } cases[] = {
        {"Alt+Space, Up to the last item, Enter",
         [](HeadlessDisplay &d) { d.TypeKey(VK_SPACE, KC_ALT); d.TypeKey(VK_UP); d.TypeKey(VK_NEWLINE); }, true},
        {"Shift+Esc and the mnemonic",
         [](HeadlessDisplay &d) { d.TypeKey(VK_ESC, KC_SHIFT); d.TypeCharacter('a'); }, true},
        {"Alt+Space then Escape", [](HeadlessDisplay &d) { d.TypeKey(VK_SPACE, KC_ALT); d.TypeKey(VK_ESC); }, false},
        {"Alt+Space, Down past Close to the last item, keypad Enter",
         [](HeadlessDisplay &d) {
             d.TypeKey(VK_SPACE, KC_ALT);
             d.TypeKey(VK_DOWN);
             d.TypeKey(VK_DOWN);
             d.TypeKey(VK_ENTER);
         },
         true},
        {"Alt+Space then Alt", [](HeadlessDisplay &d) { d.TypeKey(VK_SPACE, KC_ALT); d.TypeKey(VK_ALT); }, false},
    };
    for (const Case &c : cases) {
        // The cases share one frame and one record, so each starts with an empty record. Otherwise
        // a command from the case before would satisfy this one.
        messages.clear();
        c.keys(display);
        display.RunUntilIdle();
        EXPECT_EQ(CommandToClient() != nullptr, c.command) << c.what;
        EXPECT_FALSE(display.IsShown(pullDown)) << c.what;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client) << c.what;
        // The client sees the key that opens the menu and leaves it to the frame,
        // and nothing more: neither that key's release nor the menu's keys.
        int keysToClient = 0;
        // Each comparison adds 0 or 1. For Alt+Space, Down, Down, Enter the sum must be 1,
        // although four keys were typed.
        for (const RecordedMessage &m : messages)
            keysToClient += m.msg == WM_CHAR && m.hwnd == client;
        EXPECT_EQ(keysToClient, 1) << c.what;
    }
}

TEST_F(MenuTest, ClickOutsideOrFocusElsewhereClosesTheMenuWithoutACommand)
{
    // The second way of leaving needs the fixture's client window, so it captures this and ignores
    // the display it is handed.
    struct Case {
        const char *what;
        std::function<void(HeadlessDisplay &)> leave;
    } cases[] = {
        {"a click outside", [](HeadlessDisplay &d) { d.Click(900, 700); }},
        {"the focus given to another window", [this](HeadlessDisplay &) { WinSetFocus(HWND_DESKTOP, client); }},
    };
    for (const Case &c : cases) {
        // Cleared before the menu opens and not after, because the WM_SETFOCUS checked below is
        // sent by the opening.
        messages.clear();
        display.Click(Button().x, Button().y);
        display.RunUntilIdle();
        ASSERT_TRUE(display.IsShown(pullDown)) << c.what;
        // The client was told it lost the focus to the menu.
        const RecordedMessage *lost = Last(WM_SETFOCUS);
        ASSERT_NE(lost, nullptr) << c.what;
        EXPECT_EQ(lost->hwnd, client) << c.what;
        EXPECT_EQ(HWNDFROMMP(lost->mp1), pullDown) << c.what;
        // For WM_SETFOCUS the low word of mp2 is FALSE when the receiver loses the focus, and mp1
        // then names the window that gains it.
        EXPECT_FALSE(SHORT1FROMMP(lost->mp2)) << c.what;
        c.leave(display);
        display.RunUntilIdle();
        EXPECT_FALSE(display.IsShown(pullDown)) << c.what;
        EXPECT_EQ(CommandToClient(), nullptr) << c.what;
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client) << c.what;
    }
}

TEST_F(MenuTest, CloseItemClosesTheClient)
{
    display.Click(Button().x, Button().y);
    display.RunUntilIdle();
    RECTL r = display.WindowRect(pullDown);
    // Close is the last standard item, just above the added separator and item.
    display.Click((r.xLeft + r.xRight) / 2, r.yBottom + 2 + 20 + 7 + 10);
    EXPECT_TRUE(display.RunUntilIdle());
    EXPECT_EQ(Count(WM_CLOSE), 1);
}

// The box's window handle is not handed to the caller of WinMessageBox, so BoxFrame finds it by
// elimination while the box is up.
class MessageBoxTest : public WindowCoreTest {
public:
    void SetUp() override
    {
        WindowCoreTest::SetUp();
        CreateFrame(100, 80);
    }
    // Takes the first shown top-level window, other than the test's own frame, that has a title
    // bar. It returns 0 when there is none, which the tests use as the sign that the box has gone.
    HWND BoxFrame() const
    {
        for (HWND w : display.TopLevelWindows())
            if (w != frame && display.IsShown(w) && WinWindowFromID(w, FID_TITLEBAR))
                return w;
        return 0;
    }
};

TEST_F(MessageBoxTest, ModalBoxIsDismissedByEnterSpaceEscapeOrOk)
{
    struct Case {
        const char *what;
        std::function<void(MessageBoxTest &)> dismiss;
    } cases[] = {
        {"Enter", [](MessageBoxTest &t) { t.display.TypeKey(VK_NEWLINE); }},
        {"Space", [](MessageBoxTest &t) { t.display.TypeKey(VK_SPACE); }},
        {"Escape", [](MessageBoxTest &t) { t.display.TypeKey(VK_ESC); }},
        {"OK clicked", [](MessageBoxTest &t) {
             HWND ok = WinWindowFromID(WinWindowFromID(t.BoxFrame(), FID_CLIENT), MBID_OK);
             RECTL r = t.DesktopRectOf(ok);
             t.display.Click((r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2);
         }},
    };
    for (const Case &c : cases) {
        int waits = 0;
        std::string caption;
        bool ownerDisabled = false, clickOnOwnerIgnored = false;
        // WinMessageBox returns only once the box is answered, so the test has to act from inside
        // it. The idle handler looks at the box, tries the owner and then dismisses the box.
        display.SetIdleHandler([&]() {
            // A second call means the dismissal did not end the box. Returning false gives up, and
            // waits is then 2, which fails the check below.
            if (++waits > 1)
                return false;
            HWND box = BoxFrame();
            caption = display.WindowTitle(box);
            ownerDisabled = !WinIsWindowEnabled(frame);
            // Leaves only the click's messages in the record, so an empty list for the client
            // shows that the disabled owner got none of it.
            messages.clear();
            display.Click(10, 10);   // on the owner's client
            clickOnOwnerIgnored = MessagesTo(client).empty();
            c.dismiss(*this);
            return true;
        });
        messages.clear();
        // The owner passed is the client, yet the checks on disabling and enabling look at its
        // frame: the whole frame window has to be shut off while the box is up.
        ULONG result = WinMessageBox(HWND_DESKTOP, client, "line one\nline two\n", "Caption\n", 0,
                                     MB_OK | MB_INFORMATION);
        // The handler refers to locals of this iteration, so it must be taken away before they go
        // out of scope.
        display.SetIdleHandler(nullptr);
        EXPECT_EQ(result, ULONG(MBID_OK)) << c.what;
        EXPECT_EQ(waits, 1) << c.what;
        EXPECT_EQ(caption, "Caption\n") << c.what;
        EXPECT_TRUE(ownerDisabled) << c.what;
        EXPECT_TRUE(clickOnOwnerIgnored) << c.what;
        EXPECT_TRUE(WinIsWindowEnabled(frame)) << c.what;
        EXPECT_EQ(BoxFrame(), 0u) << c.what;
        // Lets messages still waiting after the box arrive, so that a key passed on late to the
        // client shows in the loop below.
        display.RunUntilIdle();
        EXPECT_EQ(WinQueryFocus(HWND_DESKTOP), client) << c.what;
        EXPECT_EQ(display.ActiveWindow(), frame) << c.what;
        for (const RecordedMessage &m : messages)
            EXPECT_FALSE(m.msg == WM_CHAR && m.hwnd == client) << c.what << ": the key reached the owner";
    }
}

TEST_F(MessageBoxTest, OkReleasedOffTheButtonDoesNotAnswer)
{
    int waits = 0;
    bool shownAfterRelease = false;
    display.SetIdleHandler([&]() {
        HWND ok = WinWindowFromID(WinWindowFromID(BoxFrame(), FID_CLIENT), MBID_OK);
        RECTL r = DesktopRectOf(ok);
        const LONG x = (r.xLeft + r.xRight) / 2, y = (r.yBottom + r.yTop) / 2;
        // The first call presses on OK, leaves it and releases; the second sees whether the box is
        // still up and then answers it properly; a third gives up. So waits must end at exactly 2.
        switch (++waits) {
        case 1:
            display.PressButton(x, y);
            // xRight is already the first column outside the button, so the release happens
            // clearly off it.
            display.MovePointer(r.xRight + 3, y);
            display.ReleaseButton(r.xRight + 3, y);
            return true;
        case 2:
            shownAfterRelease = BoxFrame() != 0;
            display.Click(x, y);
            return true;
        default:
            return false;
        }
    });
    ULONG result = WinMessageBox(HWND_DESKTOP, client, "text", "Caption", 0, MB_OK);
    display.SetIdleHandler(nullptr);
    EXPECT_EQ(result, ULONG(MBID_OK));
    EXPECT_TRUE(shownAfterRelease);
    EXPECT_EQ(waits, 2);
}

TEST_F(MessageBoxTest, QuitDuringTheBoxEndsItAndReachesTheOuterLoop)
{
    // The quit message is in the queue before the box opens, so it is the box's own loop that
    // meets it. The box must end and leave the message for the loop outside.
    WinPostMsg(0, WM_QUIT, 0, 0);
    EXPECT_EQ(WinMessageBox(HWND_DESKTOP, client, "text", "caption", 0, MB_OK), ULONG(MBID_OK));
    EXPECT_EQ(BoxFrame(), 0u);
    EXPECT_TRUE(WinIsWindowEnabled(frame));
    QMSG q;
    // WinGetMsg returns FALSE for WM_QUIT, which shows that the box's loop did not swallow it.
    EXPECT_FALSE(WinGetMsg(hab, &q, 0, 0, 0));
    EXPECT_EQ(q.msg, ULONG(WM_QUIT));
}
