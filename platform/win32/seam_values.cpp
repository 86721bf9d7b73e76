// Checks, at compile time, that each constant of the seam that <windows.h>
// also defines has the value Windows gives it: the backend passes them through
// unchanged and writes the Windows names (see win32_api.h).

#include <windows.h>
#include <windowsx.h>

#include <cstdint>

namespace windows_values {
// The values are copied into constants while the Windows macros still exist, because the #undef
// block further down removes them before platform/Platform.h is included. The _VALUE suffix makes
// each name a token of its own, so the preprocessor leaves it alone while it replaces the bare
// name in the initialiser. A new constant needs three entries: a copy here, an #undef, and a
// static_assert in the second half. Without the #undef, the platform:: name would be replaced by a
// number and fail to compile; without the static_assert, the value would go unchecked with no
// message.
constexpr std::int64_t WM_NULL_VALUE = static_cast<std::int64_t>(WM_NULL);
// Widening to 64 bits gives signed and unsigned macros one common type without losing the sign or
// the top bit. In 32-bit arithmetic, -16 and 0xFFFFFFF0 would compare equal; as std::int64_t they
// are -16 and 4294967280, so a constant of the wrong signedness is caught too.
constexpr std::int64_t WM_CREATE_VALUE = static_cast<std::int64_t>(WM_CREATE);
constexpr std::int64_t WM_DESTROY_VALUE = static_cast<std::int64_t>(WM_DESTROY);
constexpr std::int64_t WM_MOVE_VALUE = static_cast<std::int64_t>(WM_MOVE);
constexpr std::int64_t WM_SIZE_VALUE = static_cast<std::int64_t>(WM_SIZE);
constexpr std::int64_t WM_ACTIVATE_VALUE = static_cast<std::int64_t>(WM_ACTIVATE);
constexpr std::int64_t WM_PAINT_VALUE = static_cast<std::int64_t>(WM_PAINT);
constexpr std::int64_t WM_CLOSE_VALUE = static_cast<std::int64_t>(WM_CLOSE);
constexpr std::int64_t WM_QUIT_VALUE = static_cast<std::int64_t>(WM_QUIT);
constexpr std::int64_t WM_DISPLAYCHANGE_VALUE = static_cast<std::int64_t>(WM_DISPLAYCHANGE);
constexpr std::int64_t WM_KEYDOWN_VALUE = static_cast<std::int64_t>(WM_KEYDOWN);
constexpr std::int64_t WM_KEYUP_VALUE = static_cast<std::int64_t>(WM_KEYUP);
constexpr std::int64_t WM_SYSKEYDOWN_VALUE = static_cast<std::int64_t>(WM_SYSKEYDOWN);
constexpr std::int64_t WM_SYSKEYUP_VALUE = static_cast<std::int64_t>(WM_SYSKEYUP);
constexpr std::int64_t WM_SETFOCUS_VALUE = static_cast<std::int64_t>(WM_SETFOCUS);
constexpr std::int64_t WM_KILLFOCUS_VALUE = static_cast<std::int64_t>(WM_KILLFOCUS);
constexpr std::int64_t WM_ACTIVATEAPP_VALUE = static_cast<std::int64_t>(WM_ACTIVATEAPP);
constexpr std::int64_t WM_NCACTIVATE_VALUE = static_cast<std::int64_t>(WM_NCACTIVATE);
constexpr std::int64_t WM_SYSCOMMAND_VALUE = static_cast<std::int64_t>(WM_SYSCOMMAND);
// The SC_ codes arrive in the wParam of WM_SYSCOMMAND, where Windows keeps the low four bits for
// itself. Code that handles the message has to mask with 0xFFF0 before comparing: 0xF022 & 0xFFF0
// gives 0xF020, which is SC_MINIMIZE. The codes themselves have those four bits clear, so the mask
// does not alter them.
constexpr std::int64_t SC_MINIMIZE_VALUE = static_cast<std::int64_t>(SC_MINIMIZE);
constexpr std::int64_t SC_CLOSE_VALUE = static_cast<std::int64_t>(SC_CLOSE);
constexpr std::int64_t SC_RESTORE_VALUE = static_cast<std::int64_t>(SC_RESTORE);
// The SIZE_ codes are the wParam of WM_SIZE and count 0, 1, 2 rather than being flags, so they are
// compared with == and not tested with &. SIZE_RESTORED is 0, and a bit test for it could not
// succeed.
constexpr std::int64_t SIZE_RESTORED_VALUE = static_cast<std::int64_t>(SIZE_RESTORED);
constexpr std::int64_t SIZE_MINIMIZED_VALUE = static_cast<std::int64_t>(SIZE_MINIMIZED);
constexpr std::int64_t SIZE_MAXIMIZED_VALUE = static_cast<std::int64_t>(SIZE_MAXIMIZED);
// The Windows headers define this message only when the build targets Windows 7 or later, so a
// lower WINVER stops the build here with an unknown name.
constexpr std::int64_t WM_DPICHANGED_VALUE = static_cast<std::int64_t>(WM_DPICHANGED);
constexpr std::int64_t SC_SIZE_VALUE = static_cast<std::int64_t>(SC_SIZE);
constexpr std::int64_t SC_MOVE_VALUE = static_cast<std::int64_t>(SC_MOVE);
constexpr std::int64_t SC_MOUSEMENU_VALUE = static_cast<std::int64_t>(SC_MOUSEMENU);
constexpr std::int64_t SC_KEYMENU_VALUE = static_cast<std::int64_t>(SC_KEYMENU);
constexpr std::int64_t WM_SYSCHAR_VALUE = static_cast<std::int64_t>(WM_SYSCHAR);
constexpr std::int64_t WM_MENUCHAR_VALUE = static_cast<std::int64_t>(WM_MENUCHAR);
constexpr std::int64_t WM_ENTERMENULOOP_VALUE = static_cast<std::int64_t>(WM_ENTERMENULOOP);
constexpr std::int64_t WM_EXITMENULOOP_VALUE = static_cast<std::int64_t>(WM_EXITMENULOOP);
constexpr std::int64_t WM_ENTERSIZEMOVE_VALUE = static_cast<std::int64_t>(WM_ENTERSIZEMOVE);
constexpr std::int64_t WM_EXITSIZEMOVE_VALUE = static_cast<std::int64_t>(WM_EXITSIZEMOVE);
// This belongs in the high word of the value returned for WM_MENUCHAR, not in the low word. With
// the value 1, the result that closes the menu is 1 << 16, or 0x00010000.
constexpr std::int64_t MNC_CLOSE_VALUE = static_cast<std::int64_t>(MNC_CLOSE);
// The WA_ codes come in the low word of WM_ACTIVATE's wParam, while the high word tells whether
// the window is minimised. The low word has to be taken out first: a wParam of 0x00010000 means
// WA_INACTIVE for a minimised window, although the whole value is not 0.
constexpr std::int64_t WA_INACTIVE_VALUE = static_cast<std::int64_t>(WA_INACTIVE);
constexpr std::int64_t WA_ACTIVE_VALUE = static_cast<std::int64_t>(WA_ACTIVE);
constexpr std::int64_t WA_CLICKACTIVE_VALUE = static_cast<std::int64_t>(WA_CLICKACTIVE);
// WS_POPUP is the top bit of a 32-bit word, 0x80000000, and the literal is unsigned, so it widens
// to 2147483648. A signed 32-bit constant with the same bits would widen to -2147483648 and fail
// the matching check, which therefore fixes the sign as well as the bit pattern.
constexpr std::int64_t WS_POPUP_VALUE = static_cast<std::int64_t>(WS_POPUP);
constexpr std::int64_t WS_VISIBLE_VALUE = static_cast<std::int64_t>(WS_VISIBLE);
constexpr std::int64_t WS_MINIMIZE_VALUE = static_cast<std::int64_t>(WS_MINIMIZE);
constexpr std::int64_t WS_CLIPSIBLINGS_VALUE = static_cast<std::int64_t>(WS_CLIPSIBLINGS);
constexpr std::int64_t WS_CLIPCHILDREN_VALUE = static_cast<std::int64_t>(WS_CLIPCHILDREN);
// WS_CAPTION is two bits, WS_BORDER (0x00800000) and WS_DLGFRAME (0x00400000), together
// 0x00C00000. A window with only a border has one of them set, so a test for a title bar must
// compare (style & WS_CAPTION) with WS_CAPTION and not merely with 0.
constexpr std::int64_t WS_CAPTION_VALUE = static_cast<std::int64_t>(WS_CAPTION);
constexpr std::int64_t WS_SYSMENU_VALUE = static_cast<std::int64_t>(WS_SYSMENU);
constexpr std::int64_t WS_THICKFRAME_VALUE = static_cast<std::int64_t>(WS_THICKFRAME);
constexpr std::int64_t WS_MINIMIZEBOX_VALUE = static_cast<std::int64_t>(WS_MINIMIZEBOX);
constexpr std::int64_t WS_MAXIMIZEBOX_VALUE = static_cast<std::int64_t>(WS_MAXIMIZEBOX);
// This macro is written in terms of other WS_ macros and is expanded where it is used, so it has
// to be read while those are still defined. The caption, system menu, sizing frame and two box
// bits combine to 0x00CF0000: 0x00C00000 + 0x00080000 + 0x00040000 + 0x00020000 + 0x00010000.
constexpr std::int64_t WS_OVERLAPPEDWINDOW_VALUE = static_cast<std::int64_t>(WS_OVERLAPPEDWINDOW);
// The WS_EX_ bits belong to the extended style, a separate word from the WS_ bits. The two sets
// overlap in number, so a bit put in the wrong word is accepted silently and means something else
// there.
constexpr std::int64_t WS_EX_WINDOWEDGE_VALUE = static_cast<std::int64_t>(WS_EX_WINDOWEDGE);
constexpr std::int64_t WS_EX_CLIENTEDGE_VALUE = static_cast<std::int64_t>(WS_EX_CLIENTEDGE);
constexpr std::int64_t WS_EX_TOPMOST_VALUE = static_cast<std::int64_t>(WS_EX_TOPMOST);
constexpr std::int64_t CS_VREDRAW_VALUE = static_cast<std::int64_t>(CS_VREDRAW);
constexpr std::int64_t CS_HREDRAW_VALUE = static_cast<std::int64_t>(CS_HREDRAW);
constexpr std::int64_t CS_OWNDC_VALUE = static_cast<std::int64_t>(CS_OWNDC);
// The GWL_ indexes are negative, -16 here and -20 for the extended style, and the cast keeps the
// sign. They select a window's built-in fields; indexes from 0 upwards address the extra bytes a
// window class may reserve.
constexpr std::int64_t GWL_STYLE_VALUE = static_cast<std::int64_t>(GWL_STYLE);
constexpr std::int64_t GWL_EXSTYLE_VALUE = static_cast<std::int64_t>(GWL_EXSTYLE);
// The SW_ values are alternatives and not flags, so they cannot be combined with |. For instance,
// SW_SHOWNORMAL | SW_SHOWNOACTIVATE is 1 | 4 = 5, which is SW_SHOW, a different command that does
// activate the window.
constexpr std::int64_t SW_HIDE_VALUE = static_cast<std::int64_t>(SW_HIDE);
constexpr std::int64_t SW_SHOWNORMAL_VALUE = static_cast<std::int64_t>(SW_SHOWNORMAL);
constexpr std::int64_t SW_SHOW_VALUE = static_cast<std::int64_t>(SW_SHOW);
constexpr std::int64_t SW_MINIMIZE_VALUE = static_cast<std::int64_t>(SW_MINIMIZE);
constexpr std::int64_t SW_RESTORE_VALUE = static_cast<std::int64_t>(SW_RESTORE);
// The SWP_ values are single bits made to be combined. The SWP_NO ones are negative: each tells
// SetWindowPos to ignore some of its arguments, so leaving out SWP_NOSIZE or SWP_NOMOVE applies
// whatever size or position was passed, zeros included.
constexpr std::int64_t SWP_NOSIZE_VALUE = static_cast<std::int64_t>(SWP_NOSIZE);
constexpr std::int64_t SWP_NOMOVE_VALUE = static_cast<std::int64_t>(SWP_NOMOVE);
constexpr std::int64_t SWP_NOZORDER_VALUE = static_cast<std::int64_t>(SWP_NOZORDER);
// Windows caches the frame of a window, so a change of style bits made through GWL_STYLE shows in
// the frame only after a SetWindowPos call with this flag.
constexpr std::int64_t SWP_FRAMECHANGED_VALUE = static_cast<std::int64_t>(SWP_FRAMECHANGED);
constexpr std::int64_t SWP_SHOWWINDOW_VALUE = static_cast<std::int64_t>(SWP_SHOWWINDOW);
constexpr std::int64_t MB_OK_VALUE = static_cast<std::int64_t>(MB_OK);
constexpr std::int64_t MB_ICONERROR_VALUE = static_cast<std::int64_t>(MB_ICONERROR);
constexpr std::int64_t VK_BACK_VALUE = static_cast<std::int64_t>(VK_BACK);
constexpr std::int64_t VK_TAB_VALUE = static_cast<std::int64_t>(VK_TAB);
constexpr std::int64_t VK_RETURN_VALUE = static_cast<std::int64_t>(VK_RETURN);
// VK_SHIFT, VK_CONTROL and VK_MENU (the Alt key) stand for either side of the keyboard, and these
// are the codes that key messages carry in wParam. The VK_L and VK_R codes further down are for
// asking about one side, as with GetKeyState.
constexpr std::int64_t VK_SHIFT_VALUE = static_cast<std::int64_t>(VK_SHIFT);
constexpr std::int64_t VK_CONTROL_VALUE = static_cast<std::int64_t>(VK_CONTROL);
constexpr std::int64_t VK_MENU_VALUE = static_cast<std::int64_t>(VK_MENU);
constexpr std::int64_t VK_ESCAPE_VALUE = static_cast<std::int64_t>(VK_ESCAPE);
constexpr std::int64_t VK_SPACE_VALUE = static_cast<std::int64_t>(VK_SPACE);
constexpr std::int64_t VK_LEFT_VALUE = static_cast<std::int64_t>(VK_LEFT);
constexpr std::int64_t VK_UP_VALUE = static_cast<std::int64_t>(VK_UP);
constexpr std::int64_t VK_RIGHT_VALUE = static_cast<std::int64_t>(VK_RIGHT);
constexpr std::int64_t VK_DOWN_VALUE = static_cast<std::int64_t>(VK_DOWN);
constexpr std::int64_t VK_F4_VALUE = static_cast<std::int64_t>(VK_F4);
constexpr std::int64_t VK_LSHIFT_VALUE = static_cast<std::int64_t>(VK_LSHIFT);
constexpr std::int64_t VK_RSHIFT_VALUE = static_cast<std::int64_t>(VK_RSHIFT);
constexpr std::int64_t VK_LCONTROL_VALUE = static_cast<std::int64_t>(VK_LCONTROL);
constexpr std::int64_t VK_RCONTROL_VALUE = static_cast<std::int64_t>(VK_RCONTROL);
constexpr std::int64_t VK_LMENU_VALUE = static_cast<std::int64_t>(VK_LMENU);
constexpr std::int64_t VK_RMENU_VALUE = static_cast<std::int64_t>(VK_RMENU);
constexpr std::int64_t PFD_DOUBLEBUFFER_VALUE = static_cast<std::int64_t>(PFD_DOUBLEBUFFER);
constexpr std::int64_t PFD_DRAW_TO_WINDOW_VALUE = static_cast<std::int64_t>(PFD_DRAW_TO_WINDOW);
constexpr std::int64_t PFD_SUPPORT_OPENGL_VALUE = static_cast<std::int64_t>(PFD_SUPPORT_OPENGL);
constexpr std::int64_t PFD_SUPPORT_COMPOSITION_VALUE = static_cast<std::int64_t>(PFD_SUPPORT_COMPOSITION);
// PFD_TYPE_RGBA and PFD_MAIN_PLANE are both 0 and are not part of the flag set above them: they
// fill the pixel type and layer type fields of PIXELFORMATDESCRIPTOR. Joining them to the flags
// with | would change nothing.
constexpr std::int64_t PFD_TYPE_RGBA_VALUE = static_cast<std::int64_t>(PFD_TYPE_RGBA);
constexpr std::int64_t PFD_MAIN_PLANE_VALUE = static_cast<std::int64_t>(PFD_MAIN_PLANE);
// The order of the copies is free, even though WS_CAPTION above is built from WS_BORDER and
// WS_DLGFRAME, since no macro is undefined until this namespace block has closed.
constexpr std::int64_t WS_CHILD_VALUE = static_cast<std::int64_t>(WS_CHILD);
constexpr std::int64_t WS_BORDER_VALUE = static_cast<std::int64_t>(WS_BORDER);
constexpr std::int64_t WS_DLGFRAME_VALUE = static_cast<std::int64_t>(WS_DLGFRAME);
constexpr std::int64_t SW_SHOWNOACTIVATE_VALUE = static_cast<std::int64_t>(SW_SHOWNOACTIVATE);
constexpr std::int64_t SW_SHOWNA_VALUE = static_cast<std::int64_t>(SW_SHOWNA);
constexpr std::int64_t SWP_NOACTIVATE_VALUE = static_cast<std::int64_t>(SWP_NOACTIVATE);
constexpr std::int64_t SWP_HIDEWINDOW_VALUE = static_cast<std::int64_t>(SWP_HIDEWINDOW);
// The word packing of message parameters.
constexpr std::int64_t MAKELPARAM_VALUE = static_cast<std::int64_t>(MAKELPARAM(0x8321, 0x1234));
// The first argument becomes the low word and the second the high word, giving 0x00900060. The two
// differ so that a swap shows: the other order would give 0x00600090.
constexpr std::int64_t MAKEWPARAM_VALUE = static_cast<std::int64_t>(MAKEWPARAM(0x0060, 0x0090));
// The sample has a different value in each half, so taking the wrong half cannot pass. The low
// word of 0x9ABC1234 is 0x1234, or 4660.
constexpr std::int64_t LOWORD_VALUE = static_cast<std::int64_t>(LOWORD(0x9ABC1234u));
// The high word 0x9ABC has its top bit set, which shows that HIWORD is unsigned: the result is
// 39612, where a signed 16-bit reading would give -25924.
constexpr std::int64_t HIWORD_VALUE = static_cast<std::int64_t>(HIWORD(0x9ABC1234u));
// Coordinates are signed 16-bit halves, unlike the results of LOWORD and HIWORD. The low word
// 0xFFF6 reads as -10; taken as unsigned it would be 65526. Negative coordinates are ordinary on a
// desktop with a monitor to the left of or above the primary one.
constexpr std::int64_t GET_X_LPARAM_VALUE = static_cast<std::int64_t>(GET_X_LPARAM(0x0010FFF6));
// Here the negative half is the high word: 0xFFEC reads as -20, while the low word holds 16, so
// reading the wrong half is caught as well.
constexpr std::int64_t GET_Y_LPARAM_VALUE = static_cast<std::int64_t>(GET_Y_LPARAM(0xFFEC0010u));
}  // namespace windows_values

#undef WS_CHILD
#undef WS_BORDER
#undef WS_DLGFRAME
#undef SW_SHOWNOACTIVATE
#undef SW_SHOWNA
#undef SWP_NOACTIVATE
#undef SWP_HIDEWINDOW
#undef WM_NULL
#undef WM_CREATE
#undef WM_DESTROY
#undef WM_MOVE
#undef WM_SIZE
#undef WM_ACTIVATE
#undef WM_PAINT
#undef WM_CLOSE
#undef WM_QUIT
#undef WM_DISPLAYCHANGE
#undef WM_KEYDOWN
#undef WM_KEYUP
#undef WM_SYSKEYDOWN
#undef WM_SYSKEYUP
#undef WM_SETFOCUS
#undef WM_KILLFOCUS
#undef WM_ACTIVATEAPP
#undef WM_NCACTIVATE
#undef WM_SYSCOMMAND
#undef SC_MINIMIZE
#undef SC_CLOSE
#undef SC_RESTORE
#undef SIZE_RESTORED
#undef SIZE_MINIMIZED
#undef SIZE_MAXIMIZED
#undef WM_DPICHANGED
#undef SC_SIZE
#undef SC_MOVE
#undef SC_MOUSEMENU
#undef SC_KEYMENU
#undef WM_SYSCHAR
#undef WM_MENUCHAR
#undef WM_ENTERMENULOOP
#undef WM_EXITMENULOOP
#undef WM_ENTERSIZEMOVE
#undef WM_EXITSIZEMOVE
#undef MNC_CLOSE
#undef WA_INACTIVE
#undef WA_ACTIVE
#undef WA_CLICKACTIVE
#undef WS_POPUP
#undef WS_VISIBLE
#undef WS_MINIMIZE
#undef WS_CLIPSIBLINGS
#undef WS_CLIPCHILDREN
#undef WS_CAPTION
#undef WS_SYSMENU
#undef WS_THICKFRAME
#undef WS_MINIMIZEBOX
#undef WS_MAXIMIZEBOX
#undef WS_OVERLAPPEDWINDOW
#undef WS_EX_WINDOWEDGE
#undef WS_EX_CLIENTEDGE
#undef WS_EX_TOPMOST
#undef CS_VREDRAW
#undef CS_HREDRAW
#undef CS_OWNDC
#undef GWL_STYLE
#undef GWL_EXSTYLE
#undef SW_HIDE
#undef SW_SHOWNORMAL
#undef SW_SHOW
#undef SW_MINIMIZE
#undef SW_RESTORE
#undef SWP_NOSIZE
#undef SWP_NOMOVE
#undef SWP_NOZORDER
#undef SWP_FRAMECHANGED
#undef SWP_SHOWWINDOW
#undef MB_OK
#undef MB_ICONERROR
#undef VK_BACK
#undef VK_TAB
#undef VK_RETURN
#undef VK_SHIFT
#undef VK_CONTROL
#undef VK_MENU
#undef VK_ESCAPE
#undef VK_SPACE
#undef VK_LEFT
#undef VK_UP
#undef VK_RIGHT
#undef VK_DOWN
#undef VK_F4
#undef VK_LSHIFT
#undef VK_RSHIFT
#undef VK_LCONTROL
#undef VK_RCONTROL
#undef VK_LMENU
#undef VK_RMENU
#undef PFD_DOUBLEBUFFER
#undef PFD_DRAW_TO_WINDOW
#undef PFD_SUPPORT_OPENGL
#undef PFD_SUPPORT_COMPOSITION
#undef PFD_TYPE_RGBA
#undef PFD_MAIN_PLANE

#include "platform/Platform.h"

namespace windows_values {

// From here on the bare names are no longer macros, so platform::WM_NULL reaches the compiler as
// written and names the seam's own constant. The header had to come after the #undef block for the
// same reason: its declarations would otherwise have had their names replaced by numbers. Both
// sides are compared as std::int64_t, and the string puts the constant's name in the error when
// the build stops.
static_assert(static_cast<std::int64_t>(platform::WM_NULL) == WM_NULL_VALUE, "WM_NULL");
static_assert(static_cast<std::int64_t>(platform::WM_CREATE) == WM_CREATE_VALUE, "WM_CREATE");
static_assert(static_cast<std::int64_t>(platform::WM_DESTROY) == WM_DESTROY_VALUE, "WM_DESTROY");
static_assert(static_cast<std::int64_t>(platform::WM_MOVE) == WM_MOVE_VALUE, "WM_MOVE");
static_assert(static_cast<std::int64_t>(platform::WM_SIZE) == WM_SIZE_VALUE, "WM_SIZE");
static_assert(static_cast<std::int64_t>(platform::WM_ACTIVATE) == WM_ACTIVATE_VALUE, "WM_ACTIVATE");
static_assert(static_cast<std::int64_t>(platform::WM_PAINT) == WM_PAINT_VALUE, "WM_PAINT");
static_assert(static_cast<std::int64_t>(platform::WM_CLOSE) == WM_CLOSE_VALUE, "WM_CLOSE");
static_assert(static_cast<std::int64_t>(platform::WM_QUIT) == WM_QUIT_VALUE, "WM_QUIT");
static_assert(static_cast<std::int64_t>(platform::WM_DISPLAYCHANGE) == WM_DISPLAYCHANGE_VALUE, "WM_DISPLAYCHANGE");
static_assert(static_cast<std::int64_t>(platform::WM_KEYDOWN) == WM_KEYDOWN_VALUE, "WM_KEYDOWN");
static_assert(static_cast<std::int64_t>(platform::WM_KEYUP) == WM_KEYUP_VALUE, "WM_KEYUP");
static_assert(static_cast<std::int64_t>(platform::WM_SYSKEYDOWN) == WM_SYSKEYDOWN_VALUE, "WM_SYSKEYDOWN");
static_assert(static_cast<std::int64_t>(platform::WM_SYSKEYUP) == WM_SYSKEYUP_VALUE, "WM_SYSKEYUP");
static_assert(static_cast<std::int64_t>(platform::WM_SETFOCUS) == WM_SETFOCUS_VALUE, "WM_SETFOCUS");
static_assert(static_cast<std::int64_t>(platform::WM_KILLFOCUS) == WM_KILLFOCUS_VALUE, "WM_KILLFOCUS");
static_assert(static_cast<std::int64_t>(platform::WM_ACTIVATEAPP) == WM_ACTIVATEAPP_VALUE, "WM_ACTIVATEAPP");
static_assert(static_cast<std::int64_t>(platform::WM_NCACTIVATE) == WM_NCACTIVATE_VALUE, "WM_NCACTIVATE");
static_assert(static_cast<std::int64_t>(platform::WM_SYSCOMMAND) == WM_SYSCOMMAND_VALUE, "WM_SYSCOMMAND");
static_assert(static_cast<std::int64_t>(platform::SC_MINIMIZE) == SC_MINIMIZE_VALUE, "SC_MINIMIZE");
static_assert(static_cast<std::int64_t>(platform::SC_CLOSE) == SC_CLOSE_VALUE, "SC_CLOSE");
static_assert(static_cast<std::int64_t>(platform::SC_RESTORE) == SC_RESTORE_VALUE, "SC_RESTORE");
static_assert(static_cast<std::int64_t>(platform::SIZE_RESTORED) == SIZE_RESTORED_VALUE, "SIZE_RESTORED");
static_assert(static_cast<std::int64_t>(platform::SIZE_MINIMIZED) == SIZE_MINIMIZED_VALUE, "SIZE_MINIMIZED");
static_assert(static_cast<std::int64_t>(platform::SIZE_MAXIMIZED) == SIZE_MAXIMIZED_VALUE, "SIZE_MAXIMIZED");
static_assert(static_cast<std::int64_t>(platform::WM_DPICHANGED) == WM_DPICHANGED_VALUE, "WM_DPICHANGED");
static_assert(static_cast<std::int64_t>(platform::SC_SIZE) == SC_SIZE_VALUE, "SC_SIZE");
static_assert(static_cast<std::int64_t>(platform::SC_MOVE) == SC_MOVE_VALUE, "SC_MOVE");
static_assert(static_cast<std::int64_t>(platform::SC_MOUSEMENU) == SC_MOUSEMENU_VALUE, "SC_MOUSEMENU");
static_assert(static_cast<std::int64_t>(platform::SC_KEYMENU) == SC_KEYMENU_VALUE, "SC_KEYMENU");
static_assert(static_cast<std::int64_t>(platform::WM_SYSCHAR) == WM_SYSCHAR_VALUE, "WM_SYSCHAR");
static_assert(static_cast<std::int64_t>(platform::WM_MENUCHAR) == WM_MENUCHAR_VALUE, "WM_MENUCHAR");
static_assert(static_cast<std::int64_t>(platform::WM_ENTERMENULOOP) == WM_ENTERMENULOOP_VALUE, "WM_ENTERMENULOOP");
static_assert(static_cast<std::int64_t>(platform::WM_EXITMENULOOP) == WM_EXITMENULOOP_VALUE, "WM_EXITMENULOOP");
static_assert(static_cast<std::int64_t>(platform::WM_ENTERSIZEMOVE) == WM_ENTERSIZEMOVE_VALUE, "WM_ENTERSIZEMOVE");
static_assert(static_cast<std::int64_t>(platform::WM_EXITSIZEMOVE) == WM_EXITSIZEMOVE_VALUE, "WM_EXITSIZEMOVE");
static_assert(static_cast<std::int64_t>(platform::MNC_CLOSE) == MNC_CLOSE_VALUE, "MNC_CLOSE");
static_assert(static_cast<std::int64_t>(platform::WA_INACTIVE) == WA_INACTIVE_VALUE, "WA_INACTIVE");
static_assert(static_cast<std::int64_t>(platform::WA_ACTIVE) == WA_ACTIVE_VALUE, "WA_ACTIVE");
static_assert(static_cast<std::int64_t>(platform::WA_CLICKACTIVE) == WA_CLICKACTIVE_VALUE, "WA_CLICKACTIVE");
// The seam's constant has to be positive here, 2147483648, so its type must be unsigned or wider
// than 32 bits.
static_assert(static_cast<std::int64_t>(platform::WS_POPUP) == WS_POPUP_VALUE, "WS_POPUP");
static_assert(static_cast<std::int64_t>(platform::WS_VISIBLE) == WS_VISIBLE_VALUE, "WS_VISIBLE");
static_assert(static_cast<std::int64_t>(platform::WS_MINIMIZE) == WS_MINIMIZE_VALUE, "WS_MINIMIZE");
static_assert(static_cast<std::int64_t>(platform::WS_CLIPSIBLINGS) == WS_CLIPSIBLINGS_VALUE, "WS_CLIPSIBLINGS");
static_assert(static_cast<std::int64_t>(platform::WS_CLIPCHILDREN) == WS_CLIPCHILDREN_VALUE, "WS_CLIPCHILDREN");
static_assert(static_cast<std::int64_t>(platform::WS_CAPTION) == WS_CAPTION_VALUE, "WS_CAPTION");
static_assert(static_cast<std::int64_t>(platform::WS_SYSMENU) == WS_SYSMENU_VALUE, "WS_SYSMENU");
static_assert(static_cast<std::int64_t>(platform::WS_THICKFRAME) == WS_THICKFRAME_VALUE, "WS_THICKFRAME");
static_assert(static_cast<std::int64_t>(platform::WS_MINIMIZEBOX) == WS_MINIMIZEBOX_VALUE, "WS_MINIMIZEBOX");
static_assert(static_cast<std::int64_t>(platform::WS_MAXIMIZEBOX) == WS_MAXIMIZEBOX_VALUE, "WS_MAXIMIZEBOX");
static_assert(static_cast<std::int64_t>(platform::WS_OVERLAPPEDWINDOW) == WS_OVERLAPPEDWINDOW_VALUE, "WS_OVERLAPPEDWINDOW");
static_assert(static_cast<std::int64_t>(platform::WS_EX_WINDOWEDGE) == WS_EX_WINDOWEDGE_VALUE, "WS_EX_WINDOWEDGE");
static_assert(static_cast<std::int64_t>(platform::WS_EX_CLIENTEDGE) == WS_EX_CLIENTEDGE_VALUE, "WS_EX_CLIENTEDGE");
static_assert(static_cast<std::int64_t>(platform::WS_EX_TOPMOST) == WS_EX_TOPMOST_VALUE, "WS_EX_TOPMOST");
static_assert(static_cast<std::int64_t>(platform::CS_VREDRAW) == CS_VREDRAW_VALUE, "CS_VREDRAW");
static_assert(static_cast<std::int64_t>(platform::CS_HREDRAW) == CS_HREDRAW_VALUE, "CS_HREDRAW");
static_assert(static_cast<std::int64_t>(platform::CS_OWNDC) == CS_OWNDC_VALUE, "CS_OWNDC");
// The seam's constant must be of a signed type: -16 held in an unsigned 32-bit constant would
// arrive as 4294967280 and fail.
static_assert(static_cast<std::int64_t>(platform::GWL_STYLE) == GWL_STYLE_VALUE, "GWL_STYLE");
static_assert(static_cast<std::int64_t>(platform::GWL_EXSTYLE) == GWL_EXSTYLE_VALUE, "GWL_EXSTYLE");
static_assert(static_cast<std::int64_t>(platform::SW_HIDE) == SW_HIDE_VALUE, "SW_HIDE");
static_assert(static_cast<std::int64_t>(platform::SW_SHOWNORMAL) == SW_SHOWNORMAL_VALUE, "SW_SHOWNORMAL");
static_assert(static_cast<std::int64_t>(platform::SW_SHOW) == SW_SHOW_VALUE, "SW_SHOW");
static_assert(static_cast<std::int64_t>(platform::SW_MINIMIZE) == SW_MINIMIZE_VALUE, "SW_MINIMIZE");
static_assert(static_cast<std::int64_t>(platform::SW_RESTORE) == SW_RESTORE_VALUE, "SW_RESTORE");
static_assert(static_cast<std::int64_t>(platform::SWP_NOSIZE) == SWP_NOSIZE_VALUE, "SWP_NOSIZE");
static_assert(static_cast<std::int64_t>(platform::SWP_NOMOVE) == SWP_NOMOVE_VALUE, "SWP_NOMOVE");
static_assert(static_cast<std::int64_t>(platform::SWP_NOZORDER) == SWP_NOZORDER_VALUE, "SWP_NOZORDER");
static_assert(static_cast<std::int64_t>(platform::SWP_FRAMECHANGED) == SWP_FRAMECHANGED_VALUE, "SWP_FRAMECHANGED");
static_assert(static_cast<std::int64_t>(platform::SWP_SHOWWINDOW) == SWP_SHOWWINDOW_VALUE, "SWP_SHOWWINDOW");
static_assert(static_cast<std::int64_t>(platform::MB_OK) == MB_OK_VALUE, "MB_OK");
static_assert(static_cast<std::int64_t>(platform::MB_ICONERROR) == MB_ICONERROR_VALUE, "MB_ICONERROR");
static_assert(static_cast<std::int64_t>(platform::VK_BACK) == VK_BACK_VALUE, "VK_BACK");
static_assert(static_cast<std::int64_t>(platform::VK_TAB) == VK_TAB_VALUE, "VK_TAB");
static_assert(static_cast<std::int64_t>(platform::VK_RETURN) == VK_RETURN_VALUE, "VK_RETURN");
static_assert(static_cast<std::int64_t>(platform::VK_SHIFT) == VK_SHIFT_VALUE, "VK_SHIFT");
static_assert(static_cast<std::int64_t>(platform::VK_CONTROL) == VK_CONTROL_VALUE, "VK_CONTROL");
static_assert(static_cast<std::int64_t>(platform::VK_MENU) == VK_MENU_VALUE, "VK_MENU");
static_assert(static_cast<std::int64_t>(platform::VK_ESCAPE) == VK_ESCAPE_VALUE, "VK_ESCAPE");
static_assert(static_cast<std::int64_t>(platform::VK_SPACE) == VK_SPACE_VALUE, "VK_SPACE");
static_assert(static_cast<std::int64_t>(platform::VK_LEFT) == VK_LEFT_VALUE, "VK_LEFT");
static_assert(static_cast<std::int64_t>(platform::VK_UP) == VK_UP_VALUE, "VK_UP");
static_assert(static_cast<std::int64_t>(platform::VK_RIGHT) == VK_RIGHT_VALUE, "VK_RIGHT");
static_assert(static_cast<std::int64_t>(platform::VK_DOWN) == VK_DOWN_VALUE, "VK_DOWN");
static_assert(static_cast<std::int64_t>(platform::VK_F4) == VK_F4_VALUE, "VK_F4");
static_assert(static_cast<std::int64_t>(platform::VK_LSHIFT) == VK_LSHIFT_VALUE, "VK_LSHIFT");
static_assert(static_cast<std::int64_t>(platform::VK_RSHIFT) == VK_RSHIFT_VALUE, "VK_RSHIFT");
static_assert(static_cast<std::int64_t>(platform::VK_LCONTROL) == VK_LCONTROL_VALUE, "VK_LCONTROL");
static_assert(static_cast<std::int64_t>(platform::VK_RCONTROL) == VK_RCONTROL_VALUE, "VK_RCONTROL");
static_assert(static_cast<std::int64_t>(platform::VK_LMENU) == VK_LMENU_VALUE, "VK_LMENU");
static_assert(static_cast<std::int64_t>(platform::VK_RMENU) == VK_RMENU_VALUE, "VK_RMENU");
static_assert(static_cast<std::int64_t>(platform::PFD_DOUBLEBUFFER) == PFD_DOUBLEBUFFER_VALUE, "PFD_DOUBLEBUFFER");
static_assert(static_cast<std::int64_t>(platform::PFD_DRAW_TO_WINDOW) == PFD_DRAW_TO_WINDOW_VALUE, "PFD_DRAW_TO_WINDOW");
static_assert(static_cast<std::int64_t>(platform::PFD_SUPPORT_OPENGL) == PFD_SUPPORT_OPENGL_VALUE, "PFD_SUPPORT_OPENGL");
static_assert(static_cast<std::int64_t>(platform::PFD_SUPPORT_COMPOSITION) == PFD_SUPPORT_COMPOSITION_VALUE, "PFD_SUPPORT_COMPOSITION");
static_assert(static_cast<std::int64_t>(platform::PFD_TYPE_RGBA) == PFD_TYPE_RGBA_VALUE, "PFD_TYPE_RGBA");
static_assert(static_cast<std::int64_t>(platform::PFD_MAIN_PLANE) == PFD_MAIN_PLANE_VALUE, "PFD_MAIN_PLANE");
static_assert(static_cast<std::int64_t>(platform::WS_CHILD) == WS_CHILD_VALUE, "WS_CHILD");
static_assert(static_cast<std::int64_t>(platform::WS_BORDER) == WS_BORDER_VALUE, "WS_BORDER");
static_assert(static_cast<std::int64_t>(platform::WS_DLGFRAME) == WS_DLGFRAME_VALUE, "WS_DLGFRAME");
static_assert(static_cast<std::int64_t>(platform::SW_SHOWNOACTIVATE) == SW_SHOWNOACTIVATE_VALUE, "SW_SHOWNOACTIVATE");
static_assert(static_cast<std::int64_t>(platform::SW_SHOWNA) == SW_SHOWNA_VALUE, "SW_SHOWNA");
static_assert(static_cast<std::int64_t>(platform::SWP_NOACTIVATE) == SWP_NOACTIVATE_VALUE, "SWP_NOACTIVATE");
static_assert(static_cast<std::int64_t>(platform::SWP_HIDEWINDOW) == SWP_HIDEWINDOW_VALUE, "SWP_HIDEWINDOW");
// The low word 0x8321 has its top bit set, which tests that makeLParam does not extend its sign
// into the high word. The expected result is 0x12348321; with the sign extended, the high word
// would be overwritten and come out as 0xFFFF.
static_assert(static_cast<std::int64_t>(platform::makeLParam(0x8321, 0x1234)) == MAKELPARAM_VALUE, "MAKELPARAM");
// Calling the seam's functions inside static_assert requires them to be constexpr, so making one
// of them an ordinary function breaks the build here. The arguments must stay the same as those
// given to the Windows macro in the first half, or the two results are not comparable.
static_assert(static_cast<std::int64_t>(platform::makeWParam(0x0060, 0x0090)) == MAKEWPARAM_VALUE, "MAKEWPARAM");
static_assert(static_cast<std::int64_t>(platform::loWord(0x9ABC1234u)) == LOWORD_VALUE, "LOWORD");
static_assert(static_cast<std::int64_t>(platform::hiWord(0x9ABC1234u)) == HIWORD_VALUE, "HIWORD");
// The seam's function must sign-extend the low word to give -10, and must not let the high word
// 0x0010 into the result.
static_assert(static_cast<std::int64_t>(platform::xOfLParam(0x0010FFF6)) == GET_X_LPARAM_VALUE, "GET_X_LPARAM");
// The sample is an unsigned literal above 0x7FFFFFFF, so it is converted to LParam explicitly. The
// expected -20 depends on bits 16 to 31 alone, and so does not change with how a wider LParam
// fills the bits above them.
static_assert(static_cast<std::int64_t>(platform::yOfLParam(platform::LParam(0xFFEC0010u))) == GET_Y_LPARAM_VALUE,
              "GET_Y_LPARAM");

}  // namespace windows_values
