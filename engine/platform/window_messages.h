// The Windows-style message, key and style codes that the window procedure
// switches on. Every backend translates its own events into these; the values
// are the ones the host's message handling and the input record expect, so
// none may change.
#pragma once

#include <cstdint>

// Window messages.
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t WM_ACTIVATE = 0x0006;
inline constexpr uint32_t WM_SETFOCUS = 0x0007;
inline constexpr uint32_t WM_KILLFOCUS = 0x0008;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_ERASEBKGND = 0x0014;
inline constexpr uint32_t WM_ACTIVATEAPP = 0x001C;
inline constexpr uint32_t WM_SETCURSOR = 0x0020;
inline constexpr uint32_t WM_GETMINMAXINFO = 0x0024;
inline constexpr uint32_t WM_NCACTIVATE = 0x0086;
inline constexpr uint32_t WM_NCLBUTTONUP = 0x00A2;
inline constexpr uint32_t WM_NCRBUTTONUP = 0x00A5;
inline constexpr uint32_t WM_NCMBUTTONUP = 0x00A8;
inline constexpr uint32_t WM_NCXBUTTONUP = 0x00AC;
inline constexpr uint32_t WM_KEYDOWN = 0x0100;
inline constexpr uint32_t WM_KEYUP = 0x0101;
inline constexpr uint32_t WM_CHAR = 0x0102;
inline constexpr uint32_t WM_SYSKEYDOWN = 0x0104;
inline constexpr uint32_t WM_SYSKEYUP = 0x0105;
inline constexpr uint32_t WM_SYSCHAR = 0x0106;
inline constexpr uint32_t WM_SYSCOMMAND = 0x0112;
inline constexpr uint32_t WM_MENUCHAR = 0x0120;
inline constexpr uint32_t WM_MOUSEMOVE = 0x0200;
inline constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
inline constexpr uint32_t WM_LBUTTONUP = 0x0202;
inline constexpr uint32_t WM_RBUTTONDOWN = 0x0204;
inline constexpr uint32_t WM_RBUTTONUP = 0x0205;
inline constexpr uint32_t WM_MBUTTONDOWN = 0x0207;
inline constexpr uint32_t WM_MBUTTONUP = 0x0208;
inline constexpr uint32_t WM_MOUSEWHEEL = 0x020A;
inline constexpr uint32_t WM_XBUTTONDOWN = 0x020B;
inline constexpr uint32_t WM_XBUTTONUP = 0x020C;
inline constexpr uint32_t WM_SIZING = 0x0214;
inline constexpr uint32_t WM_CAPTURECHANGED = 0x0215;
inline constexpr uint32_t WM_DEVICECHANGE = 0x0219;
inline constexpr uint32_t WM_EXITSIZEMOVE = 0x0232;
inline constexpr uint32_t WM_POINTERUPDATE = 0x0245;
inline constexpr uint32_t WM_POINTERDOWN = 0x0246;
inline constexpr uint32_t WM_POINTERUP = 0x0247;
inline constexpr uint32_t WM_IME_NOTIFY = 0x0282;
inline constexpr uint32_t WM_DPICHANGED = 0x02E0;
// The host's private size message, sent on from WM_SIZE.
inline constexpr uint32_t WM_KELVRIN_SIZE = 0x0404;

// Message parameters.
inline constexpr uint64_t WA_INACTIVE = 0;
inline constexpr uint64_t WA_ACTIVE = 1;
inline constexpr uint64_t SIZE_RESTORED = 0;
inline constexpr uint64_t SIZE_MINIMIZED = 1;
inline constexpr uint64_t SIZE_MAXIMIZED = 2;
inline constexpr uint16_t XBUTTON1 = 1;
inline constexpr uint16_t XBUTTON2 = 2;
inline constexpr uint64_t SC_KEYMENU = 0xF100;
inline constexpr int64_t MNC_CLOSE_RESULT = 0x10000; // MNC_CLOSE in the high word
inline constexpr int32_t HTCLIENT = 1;
inline constexpr uint64_t IMN_OPENCANDIDATE = 5;
inline constexpr int32_t WHEEL_DELTA = 120;
// Key-message lParam bits: the extended key, alt held, the key was already down.
inline constexpr int64_t KEY_EXTENDED_BIT = int64_t(1) << 24;
inline constexpr int64_t KEY_CONTEXT_BIT = int64_t(1) << 29;
inline constexpr int64_t KEY_REPEAT_BIT = int64_t(1) << 30;
inline constexpr int64_t KEY_RELEASE_BIT = int64_t(1) << 31;

inline constexpr uint16_t LowWord(uint64_t value) { return uint16_t(value & 0xFFFF); }
inline constexpr uint16_t HighWord(uint64_t value) { return uint16_t((value >> 16) & 0xFFFF); }
inline constexpr int64_t MakeLParam(int32_t low, int32_t high)
{
    return int64_t((uint32_t(uint16_t(low)) | (uint32_t(uint16_t(high)) << 16)));
}
inline constexpr int32_t SignedLowWord(uint64_t value) { return int16_t(LowWord(value)); }
inline constexpr int32_t SignedHighWord(uint64_t value) { return int16_t(HighWord(value)); }

// Virtual keys named by the window and input code.
inline constexpr int32_t VK_LBUTTON = 0x01;
inline constexpr int32_t VK_BACK = 0x08;
inline constexpr int32_t VK_TAB = 0x09;
inline constexpr int32_t VK_RETURN = 0x0D;
inline constexpr int32_t VK_SHIFT = 0x10;
inline constexpr int32_t VK_CONTROL = 0x11;
inline constexpr int32_t VK_MENU = 0x12;
inline constexpr int32_t VK_ESCAPE = 0x1B;
inline constexpr int32_t VK_F4 = 0x73;
inline constexpr int32_t VK_F10 = 0x79;
inline constexpr int32_t VK_NUMLOCK = 0x90;
inline constexpr int32_t VK_LSHIFT = 0xA0;
inline constexpr int32_t VK_RSHIFT = 0xA1;
inline constexpr int32_t VK_LCONTROL = 0xA2;
inline constexpr int32_t VK_RCONTROL = 0xA3;
inline constexpr int32_t VK_LMENU = 0xA4;
inline constexpr int32_t VK_RMENU = 0xA5;
inline constexpr int32_t VK_PROCESSKEY = 0xE5;
inline constexpr int32_t VK_UNREPORTED_F2 = 0xF2; // an input-method key the window drops

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_THICKFRAME = 0x00040000;
inline constexpr uint32_t WS_MINIMIZEBOX = 0x00020000;
inline constexpr uint32_t WS_MAXIMIZEBOX = 0x00010000;
inline constexpr uint32_t kStyleWindowedResizable = 0x00CF0000;
inline constexpr uint32_t kStyleWindowedFixed = 0x00CA0000;
inline constexpr uint32_t kStyleFullscreen = WS_POPUP;
inline constexpr uint32_t kStyleBorderless = WS_POPUP | WS_SYSMENU;

struct POINT {
    int32_t x = 0;
    int32_t y = 0;
};
// The size limits a WM_GETMINMAXINFO asks the window procedure to fill.
struct MINMAXINFO {
    POINT reserved;
    POINT maxSize;
    POINT maxPosition;
    POINT minTrackSize;
    POINT maxTrackSize;
};
