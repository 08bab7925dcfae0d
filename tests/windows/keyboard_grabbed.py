#!/usr/bin/env python3
"""Exits 0 while another X client holds the keyboard grabbed, 1 while nobody does, 2 when
the X display cannot be reached.

A window manager's move or size loop (openbox's) grabs the keyboard, for the keys that
steer or cancel it; a press in a window grabs only the pointer. So the grab tells a test
that the window manager has taken a drag and follows the pointer from now on.

The check asks for a grab of its own and lets it go in the same batch of requests, which
the server handles at once: no other client's grab can come between the two and fail."""
import ctypes
import sys

xcb = ctypes.CDLL("libxcb.so.1")
libc = ctypes.CDLL(None)


class Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class GrabReply(ctypes.Structure):
    _fields_ = [("response_type", ctypes.c_uint8), ("status", ctypes.c_uint8)]


class Screen(ctypes.Structure):
    _fields_ = [("root", ctypes.c_uint32)]


class ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(Screen)), ("rem", ctypes.c_int),
                ("index", ctypes.c_int)]


xcb.xcb_connect.restype = ctypes.c_void_p
xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.c_void_p]
xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
xcb.xcb_get_setup.restype = ctypes.c_void_p
xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
xcb.xcb_setup_roots_iterator.restype = ScreenIterator
xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
xcb.xcb_grab_keyboard.restype = Cookie
xcb.xcb_grab_keyboard.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32,
                                  ctypes.c_uint32, ctypes.c_uint8, ctypes.c_uint8]
xcb.xcb_ungrab_keyboard.restype = Cookie
xcb.xcb_ungrab_keyboard.argtypes = [ctypes.c_void_p, ctypes.c_uint32]
xcb.xcb_flush.argtypes = [ctypes.c_void_p]
xcb.xcb_grab_keyboard_reply.restype = ctypes.POINTER(GrabReply)
xcb.xcb_grab_keyboard_reply.argtypes = [ctypes.c_void_p, Cookie, ctypes.c_void_p]
xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
libc.free.argtypes = [ctypes.c_void_p]

GRAB_MODE_ASYNC = 1
GRAB_STATUS_ALREADY_GRABBED = 1
CURRENT_TIME = 0

connection = xcb.xcb_connect(None, None)
if not connection or xcb.xcb_connection_has_error(connection):
    sys.exit(2)
root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(connection)).data.contents.root
cookie = xcb.xcb_grab_keyboard(connection, 0, root, CURRENT_TIME, GRAB_MODE_ASYNC,
                               GRAB_MODE_ASYNC)
xcb.xcb_ungrab_keyboard(connection, CURRENT_TIME)
xcb.xcb_flush(connection)
reply = xcb.xcb_grab_keyboard_reply(connection, cookie, None)
if not reply:
    sys.exit(2)
grabbed = reply.contents.status == GRAB_STATUS_ALREADY_GRABBED
libc.free(reply)
xcb.xcb_disconnect(connection)
sys.exit(0 if grabbed else 1)
