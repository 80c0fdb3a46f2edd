"""Reads and drives "durchsatz --erweitert" through the accessibility bus, as a screen reader
user would: every control by its label, a run started with the "Start" button, and its
result lines. accessibility_test.sh gives it the buses and the X server."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

program = sys.argv[1]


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


def named(root, name, role):
    """The control of that role named so; a field's label carries the same name."""
    found = pyatspi.utils.findDescendant(
        root, lambda node: node.name == name and node.getRole() == role)
    if found is None:
        fail(f"kein Bedienelement {pyatspi.Role(role)!r} namens {name!r}")
    return found


work = tempfile.mkdtemp()
env = dict(os.environ, DISPLAY=os.environ["DURCHSATZ_TEST_DISPLAY"],
           QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
env.pop("QT_QPA_PLATFORM", None)
process = subprocess.Popen([program, "--erweitert"], env=env, cwd=work)
try:
    def shown():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid and app.childCount > 0:
                return app[0]
        return None

    window = wait_for("ein Fenster auf dem Bus", shown)
    roles = {"Laufwerk": pyatspi.ROLE_COMBO_BOX, "Datei": pyatspi.ROLE_TEXT,
             "Wählen …": pyatspi.ROLE_PUSH_BUTTON, "Größe": pyatspi.ROLE_TEXT,
             "Anfragen": pyatspi.ROLE_SPIN_BUTTON, "Direkt": pyatspi.ROLE_CHECK_BOX,
             "Prüfen": pyatspi.ROLE_CHECK_BOX, "Start": pyatspi.ROLE_PUSH_BUTTON,
             "Stopp": pyatspi.ROLE_PUSH_BUTTON, "Speichern …": pyatspi.ROLE_PUSH_BUTTON}
    for name, role in roles.items():
        named(window, name, role)

    testfile = os.path.join(work, "messung.dat")
    named(window, "Datei", pyatspi.ROLE_TEXT).queryEditableText().setTextContents(testfile)
    named(window, "Größe", pyatspi.ROLE_TEXT).queryEditableText().setTextContents("50")
    check = named(window, "Prüfen", pyatspi.ROLE_CHECK_BOX).queryAction()
    check.doAction(0)
    named(window, "Start", pyatspi.ROLE_PUSH_BUTTON).queryAction().doAction(0)

    results = named(window, "Ergebnis", pyatspi.ROLE_TEXT)
    def said():
        text = results.queryText().getText(0, -1)
        return text if "Dauer Lesen" in text else None
    text = wait_for("die Ergebniszeilen", said, 60)
    if "Alle 50 MByte kamen unversehrt zurück" not in text:
        fail(f"die Ergebniszeilen lauten {text!r}")
    if os.path.exists(testfile):
        fail("die Testdatei blieb liegen")
finally:
    process.kill()
    process.wait()
    shutil.rmtree(work)
