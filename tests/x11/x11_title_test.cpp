// Window titles as window managers read them: _NET_WM_NAME in UTF-8, and
// WM_NAME and WM_ICON_NAME for those that read only those; and the class
// they list a window under.
// gtest before Xlib, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include "titled_frames.h"
#include "x11_test_support.h"
#include "x11_title.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>

#include <clocale>
#include <string>
#include <vector>

using namespace x11test;

namespace {

// The property's text as UTF-8, with the name of its type.
std::string ReadBack(Display *dpy, Window w, Atom property, std::string &type)
{
    XTextProperty text{};
    type.clear();
    if (!XGetTextProperty(dpy, w, &text, property))
        return "(none)";
    if (char *name = XGetAtomName(dpy, text.encoding)) {
        type = name;
        XFree(name);
    }
    char **list = nullptr;
    int count = 0;
    std::string value = "(unreadable)";
    if (Xutf8TextPropertyToTextList(dpy, &text, &list, &count) >= 0 && count == 1)
        value = list[0];
    if (list)
        XFreeStringList(list);
    XFree(text.value);
    return value;
}

// What Xlib's own conversion makes of the text in this process's UTF-8 locale.
std::string XlibCompoundText(Display *dpy, const std::string &utf8)
{
    char *list[] = {const_cast<char *>(utf8.c_str())};
    XTextProperty text{};
    std::string bytes = "(failed)";
    if (Xutf8TextListToTextProperty(dpy, list, 1, XCompoundTextStyle, &text) >= 0 && text.value)
        bytes.assign(reinterpret_cast<char *>(text.value), text.nitems);
    if (text.value)
        XFree(text.value);
    return bytes;
}

TEST(X11Title, WmNameReadsBackAsTheTitle)
{
    // Decoding compound text needs a UTF-8 locale on this side too.
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    VirtualScreen screen(Desktops().front());   // no window manager
    ASSERT_TRUE(screen.Ready());
    Display *dpy = screen.display();
    std::string longTitle;
    for (int i = 0; i < 3000; ++i)
        longTitle += "漢字";
    const struct {
        std::string title;
        const char *type;
        std::string bytes;   // of STRING, Latin-1; compound text is compared with Xlib's
    } cases[] = {
        {"Größe à la carte, ×½", "STRING", "Gr\xf6\xdf" "e \xe0 la carte, \xd7\xbd"},
        {"Привет – 漢字 € ü", "COMPOUND_TEXT", ""},
        {"日本語のファイル 😀 Ελληνικά ĀĒĪ 한국어", "COMPOUND_TEXT", ""},
        // Longer than any fixed buffer a conversion might use.
        {longTitle, "COMPOUND_TEXT", ""},
    };
    std::vector<std::string> titles;
    for (const auto &c : cases)
        titles.push_back(c.title);
    const pid_t child = StartTitledFrames(screen.Name(), titles);
    ASSERT_GT(child, 0);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.title.substr(0, 40));
        Window frame = WaitForWindowOf(dpy, child, [&](Window w) {
            return StringProperty(dpy, w, "_NET_WM_NAME") == c.title;
        });
        ASSERT_NE(frame, None);
        const std::string bytes = c.bytes.empty() ? XlibCompoundText(dpy, c.title) : c.bytes;
        for (Atom property : {Atom(XA_WM_NAME), Atom(XA_WM_ICON_NAME)}) {
            std::string type;
            const std::string readBack = ReadBack(dpy, frame, property, type);
            // Xlib's own decoding of so long a text loses characters.
            if (c.title != longTitle) {
                EXPECT_EQ(readBack, c.title);
            }
            EXPECT_EQ(type, c.type);
            EXPECT_EQ(StringProperty(dpy, frame, property == XA_WM_NAME ? "WM_NAME" : "WM_ICON_NAME"), bytes);
        }
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

// The driver's own choice and conversion, without a viewer.
TEST(X11Title, WmNameIsLatin1WhereItFitsAndXlibsCompoundTextOtherwise)
{
    VirtualScreen screen(Desktops().front());
    ASSERT_TRUE(screen.Ready());
    std::string longTitle;
    for (int i = 0; i < 3000; ++i)
        longTitle += "漢字";
    const struct {
        std::string title;
        bool compoundText;
        std::string latin1;   // WM_NAME's bytes when it is not compound text
    } cases[] = {
        {"Pelmark ver.1.27c", false, "Pelmark ver.1.27c"},
        {"", false, ""},
        {"Größe à la carte, ×½ ÿ", false, "Gr\xf6\xdf" "e \xe0 la carte, \xd7\xbd \xff"},
        {"Ā", true, ""},
        {"Привет – 漢字 € ü", true, ""},
        {"日本語のファイル 😀 Ελληνικά 한국어", true, ""},
        {longTitle, true, ""},
    };
    // The driver's conversion does not depend on the process's locale: made
    // in the C locale, compared with Xlib's in a UTF-8 one.
    setlocale(LC_CTYPE, "C");
    std::vector<std::string> compound, wmNames;
    std::vector<bool> isCompound;
    for (const auto &c : cases) {
        std::string bytes;
        EXPECT_TRUE(x11::CompoundText(c.title, bytes));
        compound.push_back(bytes);
        const x11::WmName name = x11::WmNameOf(c.title);
        wmNames.push_back(name.bytes);
        isCompound.push_back(name.compoundText);
    }
    ASSERT_NE(setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].title.substr(0, 40));
        const std::string xlib = XlibCompoundText(screen.display(), cases[i].title);
        EXPECT_EQ(compound[i], xlib);
        EXPECT_EQ(isCompound[i], cases[i].compoundText);
        EXPECT_EQ(wmNames[i], cases[i].compoundText ? xlib : cases[i].latin1);
    }
    setlocale(LC_CTYPE, "C");
}

TEST(X11Title, WmClassIsTheLayersOwnForAProgramThatGivesNoName)
{
    VirtualScreen screen(Desktops().front());
    ASSERT_TRUE(screen.Ready());
    Display *dpy = screen.display();
    const pid_t child = StartTitledFrames(screen.Name(), {"unnamed"});
    ASSERT_GT(child, 0);
    Window frame = WaitForWindowOf(dpy, child, [&](Window w) {
        return StringProperty(dpy, w, "_NET_WM_NAME") == "unnamed";
    });
    ASSERT_NE(frame, None);
    EXPECT_EQ(StringProperty(dpy, frame, "WM_CLASS"), std::string("pm\0Pm\0", 6));
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
}

}  // namespace
