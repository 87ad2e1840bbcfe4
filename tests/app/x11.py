#!/usr/bin/python3
"""Small X11 client for the application tests: finds the main window, reads its geometry and
state, reads a pixel or a whole window off the screen, and sends it a close request the way a
window manager's close button does. "watch" and "watchgeometry" run on, reporting changes as they
happen."""
import json
import sys

from Xlib import X, Xatom, display, error, protocol


def text_property(d, win, name):
    try:
        prop = win.get_full_property(d.intern_atom(name), X.AnyPropertyType)
    except error.BadWindow:
        return None
    if prop is None:
        return None
    value = prop.value
    return value.decode() if isinstance(value, bytes) else str(value)


def find_main(d, pid):
    """The top-level window whose role is "main", optionally of the given process. Under a
    window manager that frames windows, it is a child of its frame."""
    pid_atom = d.intern_atom("_NET_WM_PID")

    def search(parent, depth):
        for win in parent.query_tree().children:
            if text_property(d, win, "WM_WINDOW_ROLE") == "main":
                if pid:
                    prop = win.get_full_property(pid_atom, Xatom.CARDINAL)
                    if prop is None or prop.value[0] != pid:
                        continue
                return win
            if depth > 0:
                try:
                    found = search(win, depth - 1)
                except error.BadWindow:  # gone while the tree was read
                    continue
                if found:
                    return found
        return None

    return search(d.screen().root, 2)


def atom_names(d, win, name):
    prop = win.get_full_property(d.intern_atom(name), Xatom.ATOM)
    return [d.get_atom_name(a) for a in prop.value] if prop else []


def geometry(d, win):
    attrs = win.get_attributes()
    geo = win.get_geometry()
    origin = win.translate_coords(d.screen().root, 0, 0)
    hints = win.get_wm_normal_hints()
    return {
        "id": win.id,
        "mapped": attrs.map_state == X.IsViewable,
        "x": -origin.x,
        "y": -origin.y,
        "width": geo.width,
        "height": geo.height,
        "depth": geo.depth,
        "state": atom_names(d, win, "_NET_WM_STATE"),
        "protocols": atom_names(d, win, "WM_PROTOCOLS"),
        "motif_decorations": motif_decorations(d, win),
        "min": [hints.min_width, hints.min_height] if hints else None,
        "max": [hints.max_width, hints.max_height] if hints else None,
        "title": text_property(d, win, "_NET_WM_NAME"),
        "wm_class": list(win.get_wm_class() or []),
    }


def motif_decorations(d, win):
    prop = win.get_full_property(d.intern_atom("_MOTIF_WM_HINTS"), X.AnyPropertyType)
    if prop is None or len(prop.value) < 3:
        return None
    flags, _functions, decorations = prop.value[0], prop.value[1], prop.value[2]
    return decorations if flags & 2 else None


def close(d, win):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    if "WM_DELETE_WINDOW" not in atom_names(d, win, "WM_PROTOCOLS"):
        sys.exit("the window does not take close requests")
    event = protocol.event.ClientMessage(
        window=win, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0])
    )
    win.send_event(event, event_mask=X.NoEventMask)
    d.sync()


def colours(d, win):
    """The colours the window shows: how many, and which one when there is only one."""
    geo = win.get_geometry()
    try:
        image = win.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF)
    except error.BadMatch:  # not viewable
        return {"count": 0, "only": None}
    data = image.data
    found = {bytes(data[i : i + 3]) for i in range(0, len(data), 4)}
    only = next(iter(found))[::-1].hex() if len(found) == 1 else None
    return {"count": len(found), "only": only}


def first_paint(d, pid, least):
    """Waits for the program's main window and then for it to show at least `least` colours
    among a sample of its pixels; prints that moment on the monotonic clock, which Node's
    process.hrtime reads too. Woken by the X server (a window mapped, a window drawn into)
    rather than by looking again and again: a watcher that polls takes CPU from the start it
    times."""
    import time

    from Xlib.ext import damage

    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.damage_query_version()
    d.sync()
    print("ready", flush=True)

    def main_window():
        try:
            return find_main(d, pid)
        except error.BadWindow:  # a window went away while the list was read
            return None

    win = main_window()
    while not win:
        if d.next_event().type == X.MapNotify:
            win = main_window()
    drawing = win.damage_create(damage.DamageReportNonEmpty)
    d.sync()

    def drawn():
        try:
            geo = win.get_geometry()
            data = win.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF).data
        except (error.BadMatch, error.BadDrawable):  # not mapped yet
            return False
        # Every 61st pixel: text alone brings dozens of shades into such a sample.
        return len({bytes(data[i : i + 3]) for i in range(0, len(data), 4 * 61)}) >= least

    # What was drawn before the watch began is looked at once; after that, each report of new
    # drawing is, with the reports that came meanwhile taken together.
    while not drawn():
        event = d.next_event()
        if event.type == d.extension_event.DamageNotify:
            while d.pending_events():
                d.next_event()
            d.damage_subtract(drawing)
    print(json.dumps({"at": time.monotonic()}))


def union_area(rects):
    """Pixels covered by (x, y, width, height) rectangles that may overlap: a background and
    what is drawn over it are reported as two."""
    xs = sorted({x for x, _, w, _ in rects} | {x + w for x, _, w, _ in rects})
    area = 0
    for left, right in zip(xs, xs[1:]):
        spans = sorted((y, y + h) for x, y, w, h in rects if x <= left and x + w >= right)
        top = bottom = None
        for y0, y1 in spans:
            if bottom is None or y0 > bottom:
                if bottom is not None:
                    area += (right - left) * (bottom - top)
                top, bottom = y0, y1
            else:
                bottom = max(bottom, y1)
        if bottom is not None:
            area += (right - left) * (bottom - top)
    return area


def paints(d, win, seconds):
    """What is drawn into the window over `seconds`: the X server reports every drawing
    operation's rectangle, and the reports of one moment (one frame of the toolkit) are taken
    as one paint. Prints paints, their pixels and the largest paint's bounds, as JSON."""
    import time

    from Xlib.ext import damage

    d.damage_query_version()
    watched = win.damage_create(damage.DamageReportRawRectangles)
    d.sync()
    end = time.monotonic() + seconds
    frames = {}
    while time.monotonic() < end:
        while d.pending_events():
            event = d.next_event()
            if event.type != d.extension_event.DamageNotify:
                continue
            a = event.area
            frames.setdefault(event.timestamp, []).append((a.x, a.y, a.width, a.height))
        time.sleep(0.005)
    d.damage_destroy(watched)
    pixels = 0
    largest = [0, 0, 0, 0]
    shapes = {}
    for rects in frames.values():
        pixels += union_area(rects)
        x0 = min(r[0] for r in rects)
        y0 = min(r[1] for r in rects)
        x1 = max(r[0] + r[2] for r in rects)
        y1 = max(r[1] + r[3] for r in rects)
        if (x1 - x0) * (y1 - y0) > largest[2] * largest[3]:
            largest = [x0, y0, x1 - x0, y1 - y0]
        shape = "%dx%d+%d+%d" % (x1 - x0, y1 - y0, x0, y0)
        shapes[shape] = shapes.get(shape, 0) + 1
    common = sorted(shapes.items(), key=lambda kv: -kv[1])[:6]
    print(
        json.dumps(
            {
                "seconds": seconds,
                "paints": len(frames),
                "pixels": pixels,
                "largest": largest,
                "common": common,
            }
        )
    )


def watch_geometry(d, win):
    """One JSON line per change of the window's place, size or size hints, as the X server
    reports it, until the window is destroyed. The first line tells that watching has begun, so
    nothing that happens after it is missed."""
    hints_atom = d.intern_atom("WM_NORMAL_HINTS")
    win.change_attributes(event_mask=X.StructureNotifyMask | X.PropertyChangeMask)
    d.sync()

    def say(record):
        print(json.dumps(record), flush=True)

    say({"watching": win.id})
    while True:
        event = d.next_event()
        if event.type == X.ConfigureNotify and event.window.id == win.id:
            say({"configure": [event.x, event.y, event.width, event.height]})
        elif event.type == X.PropertyNotify and event.atom == hints_atom:
            try:
                hints = win.get_wm_normal_hints()
            except error.BadWindow:
                continue
            if hints is not None:
                size = [[hints.min_width, hints.min_height], [hints.max_width, hints.max_height]]
                say({"hints": size})
        elif event.type == X.DestroyNotify and event.window.id == win.id:
            say({"destroyed": True})
            return


def watch(d):
    """Runs until ended, printing one JSON line per top-level window mapped or unmapped and per
    request to minimise a window (what a window manager would act on). Prints "ready" first."""
    root = d.screen().root
    change_state = d.intern_atom("WM_CHANGE_STATE")
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    print("ready", flush=True)
    while True:
        event = d.next_event()
        if event.type == X.MapNotify:
            print(json.dumps({"event": "map", "window": event.window.id}), flush=True)
        elif event.type == X.UnmapNotify:
            print(json.dumps({"event": "unmap", "window": event.window.id}), flush=True)
        elif event.type == X.ClientMessage and event.client_type == change_state:
            # IconicState is 3.
            if event.data[1][0] == 3:
                print(json.dumps({"event": "iconify", "window": event.window.id}), flush=True)


def other_client(d, grabs):
    """Another program: a window of its own that takes the keyboard focus and, for each
    "mod+mod+key" given, holds that key combination grabbed on the root window (as a program
    with its own global shortcut does). Prints one JSON line with the window and, per grab,
    whether the X server granted it; then one line per key press the window receives, until
    ended."""
    from Xlib import XK

    screen = d.screen()
    win = screen.root.create_window(
        10, 10, 200, 100, 0, screen.root_depth, event_mask=X.StructureNotifyMask | X.KeyPressMask
    )
    win.set_wm_name("other client")
    win.map()
    while d.next_event().type != X.MapNotify:
        pass
    win.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    masks = {"ctrl": X.ControlMask, "shift": X.ShiftMask, "alt": X.Mod1Mask, "super": X.Mod4Mask}
    granted = {}
    for grab in grabs:
        *mods, key = grab.split("+")
        mask = 0
        for m in mods:
            mask |= masks[m]
        keycode = d.keysym_to_keycode(XK.string_to_keysym(key))
        refused = error.CatchError(error.BadAccess)
        screen.root.grab_key(keycode, mask, False, X.GrabModeAsync, X.GrabModeAsync, onerror=refused)
        d.sync()
        granted[grab] = refused.get_error() is None
    print(json.dumps({"window": win.id, "granted": granted}), flush=True)
    # Keys that reach this window: what no global grab took. Modifier keys always come here
    # (a grab takes the key pressed with them), so they are not reported.
    modifier_keys = {code for codes in d.get_modifier_mapping() for code in codes if code}
    while True:
        event = d.next_event()
        if event.type == X.KeyPress and event.detail not in modifier_keys:
            print(json.dumps({"key": event.detail, "state": event.state}), flush=True)


def main():
    d = display.Display()
    command = sys.argv[1]
    if command == "find":
        win = find_main(d, int(sys.argv[2]) if len(sys.argv) > 2 else 0)
        print(json.dumps(geometry(d, win) if win else None))
    elif command == "geometry":
        print(json.dumps(geometry(d, d.create_resource_object("window", int(sys.argv[2])))))
    elif command == "menus":
        # Mapped pop-up windows (menus are override-redirect top-levels).
        found = []
        for win in d.screen().root.query_tree().children:
            attrs = win.get_attributes()
            if attrs.map_state == X.IsViewable and attrs.override_redirect:
                geo = win.get_geometry()
                if geo.width > 1 and geo.height > 1:
                    found.append({"id": win.id, "width": geo.width, "height": geo.height})
        print(json.dumps(found))
    elif command == "trayicon":
        # The tray icon embedded by an XEmbed tray: the window of the program's icon class.
        def walk(win):
            try:
                cls = win.get_wm_class()
                attrs = win.get_attributes()
            except error.BadWindow:
                return None
            if cls and cls[1] == sys.argv[2] and attrs.map_state == X.IsViewable:
                geo = win.get_geometry()
                origin = win.translate_coords(d.screen().root, 0, 0)
                return {"x": -origin.x, "y": -origin.y, "width": geo.width, "height": geo.height}
            for child in win.query_tree().children:
                found = walk(child)
                if found:
                    return found
            return None

        print(json.dumps(walk(d.screen().root)))
    elif command == "wm":
        # The running window manager's name, as it announces itself (EWMH), or null.
        root = d.screen().root
        check = root.get_full_property(d.intern_atom("_NET_SUPPORTING_WM_CHECK"), Xatom.WINDOW)
        name = None
        if check is not None:
            name = text_property(d, d.create_resource_object("window", check.value[0]), "_NET_WM_NAME")
        print(json.dumps(name))
    elif command == "composited":
        # Whether a compositing manager runs: it owns the screen's compositing selection.
        owner = d.get_selection_owner(d.intern_atom("_NET_WM_CM_S0"))
        print(json.dumps(owner != X.NONE and owner.id != 0))
    elif command == "trayowner":
        # Whether an XEmbed tray runs: it owns the system tray selection of the screen.
        owner = d.get_selection_owner(d.intern_atom("_NET_SYSTEM_TRAY_S0"))
        print(json.dumps(owner != X.NONE and owner.id != 0))
    elif command == "watch":
        watch(d)
    elif command == "otherclient":
        other_client(d, sys.argv[2:])
    elif command == "watchgeometry":
        watch_geometry(d, d.create_resource_object("window", int(sys.argv[2])))
    elif command == "firstpaint":
        first_paint(d, int(sys.argv[2]), int(sys.argv[3]))
    elif command == "paints":
        paints(d, d.create_resource_object("window", int(sys.argv[2])), float(sys.argv[3]))
    elif command == "colours":
        print(json.dumps(colours(d, d.create_resource_object("window", int(sys.argv[2])))))
    elif command == "close":
        close(d, d.create_resource_object("window", int(sys.argv[2])))
    elif command == "move":
        win = d.create_resource_object("window", int(sys.argv[2]))
        win.configure(x=int(sys.argv[3]), y=int(sys.argv[4]))
        d.sync()
    elif command == "pixel":
        # The colour on screen at a point, as [r, g, b].
        image = d.screen().root.get_image(
            int(sys.argv[2]), int(sys.argv[3]), 1, 1, X.ZPixmap, 0xFFFFFFFF
        )
        blue, green, red = image.data[0], image.data[1], image.data[2]
        print(json.dumps([red, green, blue]))
    elif command == "shot":
        # The window's pixels as a binary PPM file (window id, path).
        win = d.create_resource_object("window", int(sys.argv[2]))
        geo = win.get_geometry()
        image = win.get_image(0, 0, geo.width, geo.height, X.ZPixmap, 0xFFFFFFFF)
        bgrx = image.data
        rgb = bytearray(geo.width * geo.height * 3)
        rgb[0::3] = bgrx[2::4]
        rgb[1::3] = bgrx[1::4]
        rgb[2::3] = bgrx[0::4]
        with open(sys.argv[3], "wb") as out:
            out.write(b"P6 %d %d 255\n" % (geo.width, geo.height))
            out.write(rgb)
    else:
        sys.exit("unknown command " + command)


if __name__ == "__main__":
    main()
