"""Uses the extended window's profile page through the accessibility bus and the keyboard, as a
blind user with a screen reader would: Alt+F shows the page, its controls are found by their
names with their access keys and descriptions, and a short Standard run started from the
keyboard on memory fills the result box with the four rows, announced when it ends.
accessibility_test.sh gives it the buses and the X server; run as root, it mounts a tmpfs."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

program = sys.argv[1]
NAME_CHANGED = "object:property-change:accessible-name"
ROWS = ["SEQ1M Q8T1", "SEQ1M Q1T1", "RND4K Q32T1", "RND4K Q1T1"]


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
            time.sleep(0.02)
    return result


def has(node, state):
    return node.getState().contains(state)


def shown(root, role):
    return {node.name: node for node in pyatspi.utils.findAllDescendants(
        root, lambda node: node.getRole() == role and has(node, pyatspi.STATE_SHOWING))}


def key_bindings(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getKeyBinding(i).lower() for i in range(action.nActions)]


def press_keys(*keys):
    subprocess.run(["xdotool", "windowactivate", "--sync", window_id, "key", "--delay", "50",
                    *keys], env=env, check=True)


work = tempfile.mkdtemp()
memory = os.path.join(work, "speicher")
os.mkdir(memory)
env = dict(os.environ, DISPLAY=os.environ["DURCHSATZ_TEST_DISPLAY"], HOME=work,
           XDG_CONFIG_HOME=os.path.join(work, "config"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
env.pop("QT_QPA_PLATFORM", None)
subprocess.run(["mount", "-t", "tmpfs", "-o", "size=96m", "tmpfs", memory], check=True)
process = subprocess.Popen([program, "--erweitert"], env=env, cwd=work)
try:
    def application():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid and app.childCount > 0:
                return app
        return None

    window = wait_for("ein Fenster auf dem Bus", application)[0]
    window_id = wait_for("das Fenster auf dem X-Server", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)], env=env,
        capture_output=True, text=True).stdout.split())[0]
    testfile = os.path.join(memory, "profil.dat")
    shown(window, pyatspi.ROLE_TEXT)["Datei"].queryEditableText().setTextContents(testfile)
    if "Profil" not in shown(window, pyatspi.ROLE_PAGE_TAB):
        fail(f"kein Reiter „Profil“ unter {list(shown(window, pyatspi.ROLE_PAGE_TAB))}")

    press_keys("alt+f")
    buttons = wait_for("die Seite Profil gezeigt",
                       lambda: (found := shown(window, pyatspi.ROLE_PUSH_BUTTON)) and
                       "Alle starten" in found and found)
    fields = shown(window, pyatspi.ROLE_TEXT)
    # On Linux Qt names a choice by its current entry and ties its label to it, as a screen
    # reader then reads them together.
    choices = {}
    for label in shown(window, pyatspi.ROLE_LABEL).values():
        for relation in label.getRelationSet():
            if relation.getRelationType() != pyatspi.RELATION_LABEL_FOR:
                continue
            for target in range(relation.getNTargets()):
                node = relation.getTarget(target)
                if node.getRole() == pyatspi.ROLE_COMBO_BOX:
                    choices[label.name.replace("&", "")] = node
    spins = shown(window, pyatspi.ROLE_SPIN_BUTTON)
    for role, names in [(choices, ["Voreinstellung", "Messen"]),
                        (fields, ["Testgröße", "Sekunden"]), (spins, ["Durchgänge"]),
                        (buttons, ["Alle starten", "Stopp", "Kopieren", "Bild speichern …"])]:
        for name in names:
            if name not in role:
                fail(f"„{name}“ fehlt unter {sorted(role)}")
            if len(role[name].description) < 10:
                fail(f"„{name}“ hat keine Beschreibung")
    def expect_access_key(name, key):
        if "alt+" + key not in key_bindings(buttons[name]):
            fail(f"„{name}“ hat die Tastenkürzel {key_bindings(buttons[name])}")

    expect_access_key("Alle starten", "a")  # the others are enabled after a run

    announced = []
    pyatspi.Registry.registerEventListener(
        lambda event: announced.append(event.source.name), NAME_CHANGED)
    fields["Testgröße"].queryEditableText().setTextContents("64")
    fields["Sekunden"].queryEditableText().setTextContents("1")
    spins["Durchgänge"].queryValue().currentValue = 1
    buttons["Alle starten"].queryComponent().grabFocus()
    wait_for("der Fokus auf Alle starten",
             lambda: has(buttons["Alle starten"], pyatspi.STATE_FOCUSED))
    press_keys("Return")
    wait_for("der Fokus auf Stopp", lambda: has(buttons["Stopp"], pyatspi.STATE_FOCUSED))
    wait_for("die vier Zeilen angesagt", lambda: any(
        "Datum:" in name and all(row in name for row in ROWS) for name in announced), 90)
    wait_for("der Fokus zurück auf Alle starten",
             lambda: has(buttons["Alle starten"], pyatspi.STATE_FOCUSED))
    if os.path.exists(testfile):
        fail("die Testdatei blieb liegen")
    expect_access_key("Kopieren", "k")
    expect_access_key("Bild speichern …", "i")
finally:
    process.kill()
    process.wait()
    subprocess.run(["umount", "-l", memory])
    shutil.rmtree(work, ignore_errors=True)
