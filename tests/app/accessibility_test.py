"""Reads durchsatz through the accessibility bus, as a screen reader would: the window, the
status lines before and after a run started through the start button, and the web address's
action. accessibility_test.sh gives it the buses and the X server."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

program, address = sys.argv[1], sys.argv[2]
NAME_CHANGED = "object:property-change:accessible-name"


def fail(message):
    sys.exit(f"FEHLER: {message}")


def wait_for(what, condition, seconds=30):
    """Serves the bus's events until condition() holds."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while not (result := condition()):
        if time.monotonic() > deadline:
            fail(f"nach {seconds} s noch immer nicht: {what}")
        if not context.iteration(False):
            time.sleep(0.05)
    return result


def descendants(root, role):
    return pyatspi.utils.findAllDescendants(root, lambda node: node.getRole() == role)


def press(node, action_name):
    action = node.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if action_name not in names:
        fail(f"{node.name!r} bietet {names}, nicht {action_name!r}")
    action.doAction(names.index(action_name))


work = tempfile.mkdtemp()
opened = os.path.join(work, "geöffnet")
bin_folder = os.path.join(work, "bin")
os.mkdir(bin_folder)
# Records the address instead of starting a browser; Qt hands it to xdg-open.
with open(os.path.join(bin_folder, "xdg-open"), "w") as opener:
    opener.write(f"#!/bin/sh\nprintf '%s\\n' \"$*\" >>'{opened}'\n")
os.chmod(os.path.join(bin_folder, "xdg-open"), 0o755)

env = dict(os.environ, DISPLAY=os.environ["DURCHSATZ_TEST_DISPLAY"],
           PATH=bin_folder + os.pathsep + os.environ["PATH"],
           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
env.pop("QT_QPA_PLATFORM", None)
process = subprocess.Popen([program], env=env, cwd=work)
try:
    def application():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid:
                return app
        return None

    def shown():
        app = application()
        return app if app is not None and app.childCount > 0 else None

    window = wait_for("ein Fenster auf dem Bus", shown)[0]
    if window.getRole() != pyatspi.ROLE_FRAME or window.name != "durchsatz":
        fail(f"das Fenster ist {window.getRoleName()!r} namens {window.name!r}")

    labels = {node.name: node for node in descendants(window, pyatspi.ROLE_LABEL)}
    if "Label1" not in labels or "Label2" not in labels:
        fail(f"vor dem Test keine Statuszeilen Label1 und Label2 unter {sorted(labels)}")
    lines = labels["Label1"], labels["Label2"]

    fields = {node.queryText().getText(0, -1): node for node in descendants(window, pyatspi.ROLE_TEXT)}
    # Each field is named by its label, not only heard as "edit".
    names = {text: node.name for text, node in fields.items()}
    if names != {"F:\\Temp.dat": "Datei", "200": "Größe"}:
        fail(f"die Eingabefelder heißen {names}")
    testfile = os.path.join(work, "messung.dat")
    fields["F:\\Temp.dat"].queryEditableText().setTextContents(testfile)
    # Enough blocks that neither phase ends within the clock's millisecond, which would fail
    # the run for a rate from an elapsed time of zero.
    fields["200"].queryEditableText().setTextContents("100")

    announced = []
    pyatspi.Registry.registerEventListener(
        lambda event: announced.append(event.source.path), NAME_CHANGED)
    start = next(node for node in descendants(window, pyatspi.ROLE_PUSH_BUTTON)
                 if node.name == "Test starten")
    press(start, "Press")

    # Qt names the changed line in the event, not its text. Reading the names waits for the
    # end of the run (the window answers nothing while it runs), and every event the run sent
    # has arrived before the answer.
    line_keys = [line.path for line in lines]
    wait_for("beide Statuszeilen angesagt", lambda: set(line_keys) <= set(announced), 60)
    names = [line.name for line in lines]
    boxes = [node for node in application() if node.getRole() != pyatspi.ROLE_FRAME]
    if boxes:
        texts = [node.name for box in boxes for node in descendants(box, pyatspi.ROLE_LABEL)]
        fail(f"der Test endete mit einer Meldung: {texts}")
    while GLib.MainContext.default().iteration(False):
        pass
    said = [line_keys.index(k) + 1 for k in announced if k in line_keys]
    if said != [1, 2]:
        fail(f"angesagt wurden die Statuszeilen {said} statt jede einmal nach ihrer Phase")
    results = [r"Dauer Schreiben: \S.* Rate :\d+\.\d{3}MByte/s",
               r"Dauer Lesen: \S.* Rate :\d+\.\d{3}MByte/s"]
    for name, pattern in zip(names, results):
        if not re.fullmatch(pattern, name):
            fail(f"nach dem Test heißt eine Statuszeile {name!r}")
    if os.path.exists(testfile):
        fail("die Testdatei blieb liegen")

    links = descendants(window, pyatspi.ROLE_LINK)
    if [link.name for link in links] != [address]:
        fail(f"Verweise {[link.name for link in links]} statt {address!r}")
    press(links[0], "Press")
    wait_for("die Adresse geöffnet",
             lambda: os.path.exists(opened) and open(opened).read() == address + "\n")
finally:
    process.kill()
    process.wait()
    shutil.rmtree(work)
