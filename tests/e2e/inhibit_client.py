"""A video player as the tests see one: asks the session's screen saver to
keep the screen on through org.freedesktop.ScreenSaver on the session bus,
prints its cookie, and releases it (UnInhibit) for each line read; it holds
until it ends. Argument: the object path it calls."""

import sys
import time

import dbus

NAME = "org.freedesktop.ScreenSaver"

bus = dbus.SessionBus()
driver = dbus.Interface(bus.get_object("org.freedesktop.DBus", "/org/freedesktop/DBus"), "org.freedesktop.DBus")
deadline = time.monotonic() + 10
while not driver.NameHasOwner(NAME):
    if time.monotonic() > deadline:
        sys.exit(f"nobody owns {NAME}")
    time.sleep(0.05)
saver = dbus.Interface(bus.get_object(NAME, sys.argv[1]), NAME)
cookie = saver.Inhibit("inhibit_client", "a video plays")
print(int(cookie), flush=True)
for line in sys.stdin:
    saver.UnInhibit(cookie)
    print("released", flush=True)
