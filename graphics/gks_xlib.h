/* gks_xlib.h - inside the graphics kernel every Xlib call goes through a
 * pointer, and the first call of any of them loads the X library
 * (gks_xlib.cpp): a program that opens no window never maps it and the
 * libraries behind it.  The renames at the end turn the kernel's plain
 * Xlib calls into calls through the pointers.  Each library source that
 * calls Xlib or reads its records includes this header, before the
 * kernel's (vezere.h declares its calls on Xlib's records where Xlib came
 * first); the installed headers never include Xlib, so the tests and other
 * users of them include Xlib themselves and call it as usual. */
#ifndef GKS_XLIB_H
#define GKS_XLIB_H

#include <X11/Xlib.h>
#include <X11/Xutil.h>

/* The Xlib functions the kernel calls: a function added here also needs
 * its rename below (a call left without one links the library at start). */
#define GKS_XLIB_FUNCTIONS(F) \
    F(XAllocColor) F(XAllocColorCells) F(XBell) F(XChangeGC) \
    F(XCheckIfEvent) F(XCheckTypedEvent) F(XClearWindow) F(XCopyArea) \
    F(XCreateBitmapFromData) F(XCreateColormap) F(XCreateFontCursor) \
    F(XCreateGC) F(XCreatePixmap) F(XCreatePixmapFromBitmapData) \
    F(XCreateWindow) F(XDefineCursor) F(XDestroyWindow) F(XDrawLine) \
    F(XDrawLines) F(XDrawPoint) F(XDrawRectangle) F(XDrawString) F(XExtendedMaxRequestSize) \
    F(XFetchName) F(XFillPolygon) F(XFillRectangle) F(XFlush) F(XFree) \
    F(XFreeColormap) F(XFreeFont) F(XFreeGC) F(XFreePixmap) F(XGetDefault) \
    F(XGetErrorDatabaseText) F(XGetErrorText) F(XGetGCValues) F(XGetImage) \
    F(XGetWindowAttributes) F(XInitImage) F(XInternAtom) F(XLoadQueryFont) F(XLookupString) \
    F(XMapWindow) F(XMatchVisualInfo) F(XMaxRequestSize) F(XNextEvent) F(XOpenDisplay) \
    F(XParseColor) F(XParseGeometry) F(XPending) F(XPutImage) F(XQueryColor) \
    F(XQueryColors) F(XQueryPointer) F(XResizeWindow) F(XSendEvent) \
    F(XSetBackground) F(XSetClassHint) F(XSetClipMask) F(XSetClipOrigin) \
    F(XSetClipRectangles) F(XSetDashes) F(XSetErrorHandler) F(XSetFillRule) F(XSetFillStyle) \
    F(XSetFont) F(XSetForeground) F(XSetFunction) F(XSetGraphicsExposures) \
    F(XSetIOErrorHandler) F(XSetIconName) F(XSetLineAttributes) \
    F(XSetStandardProperties) F(XSetStipple) F(XSetWMHints) F(XSetWMProtocols) \
    F(XSetWindowBackground) F(XSetWindowColormap) F(XStoreColor) \
    F(XStoreName) F(XSync) F(XTextWidth) F(XUnmapWindow) F(XWindowEvent)

#define GKS_XLIB_POINTER(name) extern decltype(&::name) gxlib_##name;
GKS_XLIB_FUNCTIONS(GKS_XLIB_POINTER)
#undef GKS_XLIB_POINTER

/* Loads the X library if that was not tried yet: 0 when it is loaded, -1
 * when it cannot be (reported once; every call then gives 0 or null, so
 * the display does not open). */
int gxlib_load(void);

#ifndef GKS_XLIB_LOADER
#define XAllocColor                 gxlib_XAllocColor
#define XAllocColorCells            gxlib_XAllocColorCells
#define XBell                       gxlib_XBell
#define XChangeGC                   gxlib_XChangeGC
#define XCheckIfEvent               gxlib_XCheckIfEvent
#define XCheckTypedEvent            gxlib_XCheckTypedEvent
#define XClearWindow                gxlib_XClearWindow
#define XCopyArea                   gxlib_XCopyArea
#define XCreateBitmapFromData       gxlib_XCreateBitmapFromData
#define XCreateColormap             gxlib_XCreateColormap
#define XCreateFontCursor           gxlib_XCreateFontCursor
#define XCreateGC                   gxlib_XCreateGC
#define XCreatePixmap               gxlib_XCreatePixmap
#define XCreatePixmapFromBitmapData gxlib_XCreatePixmapFromBitmapData
#define XCreateWindow               gxlib_XCreateWindow
#define XDefineCursor               gxlib_XDefineCursor
#define XDestroyWindow              gxlib_XDestroyWindow
#define XDrawLine                   gxlib_XDrawLine
#define XDrawLines                  gxlib_XDrawLines
#define XDrawPoint                  gxlib_XDrawPoint
#define XDrawRectangle              gxlib_XDrawRectangle
#define XDrawString                 gxlib_XDrawString
#define XExtendedMaxRequestSize     gxlib_XExtendedMaxRequestSize
#define XFetchName                  gxlib_XFetchName
#define XFillPolygon                gxlib_XFillPolygon
#define XFillRectangle              gxlib_XFillRectangle
#define XFlush                      gxlib_XFlush
#define XFree                       gxlib_XFree
#define XFreeColormap               gxlib_XFreeColormap
#define XFreeFont                   gxlib_XFreeFont
#define XFreeGC                     gxlib_XFreeGC
#define XFreePixmap                 gxlib_XFreePixmap
#define XGetDefault                 gxlib_XGetDefault
#define XGetErrorDatabaseText       gxlib_XGetErrorDatabaseText
#define XGetErrorText               gxlib_XGetErrorText
#define XGetGCValues                gxlib_XGetGCValues
#define XGetImage                   gxlib_XGetImage
#define XGetWindowAttributes        gxlib_XGetWindowAttributes
#define XInitImage                  gxlib_XInitImage
#define XInternAtom                 gxlib_XInternAtom
#define XLoadQueryFont              gxlib_XLoadQueryFont
#define XLookupString               gxlib_XLookupString
#define XMapWindow                  gxlib_XMapWindow
#define XMaxRequestSize             gxlib_XMaxRequestSize
#define XMatchVisualInfo            gxlib_XMatchVisualInfo
#define XNextEvent                  gxlib_XNextEvent
#define XOpenDisplay                gxlib_XOpenDisplay
#define XParseColor                 gxlib_XParseColor
#define XParseGeometry              gxlib_XParseGeometry
#define XPending                    gxlib_XPending
#define XPutImage                   gxlib_XPutImage
#define XQueryColor                 gxlib_XQueryColor
#define XQueryColors                gxlib_XQueryColors
#define XQueryPointer               gxlib_XQueryPointer
#define XResizeWindow               gxlib_XResizeWindow
#define XSendEvent                  gxlib_XSendEvent
#define XSetBackground              gxlib_XSetBackground
#define XSetClassHint               gxlib_XSetClassHint
#define XSetClipMask                gxlib_XSetClipMask
#define XSetClipOrigin              gxlib_XSetClipOrigin
#define XSetClipRectangles          gxlib_XSetClipRectangles
#define XSetDashes                  gxlib_XSetDashes
#define XSetErrorHandler            gxlib_XSetErrorHandler
#define XSetFillRule                gxlib_XSetFillRule
#define XSetFillStyle               gxlib_XSetFillStyle
#define XSetFont                    gxlib_XSetFont
#define XSetForeground              gxlib_XSetForeground
#define XSetFunction                gxlib_XSetFunction
#define XSetGraphicsExposures       gxlib_XSetGraphicsExposures
#define XSetIOErrorHandler          gxlib_XSetIOErrorHandler
#define XSetIconName                gxlib_XSetIconName
#define XSetLineAttributes          gxlib_XSetLineAttributes
#define XSetStandardProperties      gxlib_XSetStandardProperties
#define XSetStipple                 gxlib_XSetStipple
#define XSetWMHints                 gxlib_XSetWMHints
#define XSetWMProtocols             gxlib_XSetWMProtocols
#define XSetWindowBackground        gxlib_XSetWindowBackground
#define XSetWindowColormap          gxlib_XSetWindowColormap
#define XStoreColor                 gxlib_XStoreColor
#define XStoreName                  gxlib_XStoreName
#define XSync                       gxlib_XSync
#define XTextWidth                  gxlib_XTextWidth
#define XUnmapWindow                gxlib_XUnmapWindow
#define XWindowEvent                gxlib_XWindowEvent
#endif

#endif
