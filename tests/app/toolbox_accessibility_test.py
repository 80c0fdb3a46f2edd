"""Uses the extended window through the accessibility bus and the keyboard, as a blind user
with a screen reader would: every button's access key and description, an error spoken while
the focus stays in its field, a run started with Enter on a slow medium (focus on Stopp, the
progress announced as it goes, the result when it ends, focus back on Start), and Escape
stopping a long run on memory wherever the focus is. accessibility_test.sh gives it the buses
and the X server; run as root, it mounts what it needs."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib

program, slow_fs = sys.argv[1], sys.argv[2]
NAME_CHANGED = "object:property-change:accessible-name"
VALUE_CHANGED = "object:property-change:accessible-value"
# The window paces its progress announcements to one in this many seconds.
PACE_SECONDS = 3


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


# Only what is shown: the window's other tab holds controls of the same names.
def descendants(root, role):
    return pyatspi.utils.findAllDescendants(
        root, lambda node: node.getRole() == role and has(node, pyatspi.STATE_SHOWING))


def has(node, state):
    return node.getState().contains(state)


def key_bindings(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getKeyBinding(i) for i in range(action.nActions)]


def press_keys(*keys):
    """Real key presses through the X server, to the window that has the input focus."""
    subprocess.run(["xdotool", "windowactivate", "--sync", window_id, "key", "--delay", "50",
                    *keys], env=env, check=True)


work = tempfile.mkdtemp()
mounts = []
env = dict(os.environ, DISPLAY=os.environ["DURCHSATZ_TEST_DISPLAY"], HOME=work,
           XDG_CONFIG_HOME=os.path.join(work, "config"), QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
env.pop("QT_QPA_PLATFORM", None)
slow = os.path.join(work, "langsam")
memory = os.path.join(work, "speicher")
for folder in slow, memory:
    os.mkdir(folder)
# Writes at 24 MB/s for a run of several seconds; reads come from the page cache.
medium = subprocess.Popen([slow_fs, "--slow-after=0", "--slow-rate=24", "-f", "-s", slow])
mounts.append(slow)
subprocess.run(["mount", "-t", "tmpfs", "-o", "size=24g", "tmpfs", memory], check=True)
mounts.append(memory)
process = subprocess.Popen([program, "--erweitert"], env=env, cwd=work)
try:
    wait_for("das langsame Medium eingehängt",
             lambda: os.stat(slow).st_dev != os.stat(work).st_dev, 10)

    def application():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == process.pid and app.childCount > 0:
                return app
        return None

    window = wait_for("ein Fenster auf dem Bus", application)[0]
    if window.name != "Durchsatz (erweitert)":
        fail(f"das Fenster heißt {window.name!r}")
    window_id = wait_for("das Fenster auf dem X-Server", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)], env=env,
        capture_output=True, text=True).stdout.split())[0]

    buttons = {node.name: node for node in descendants(window, pyatspi.ROLE_PUSH_BUTTON)}
    checks = {node.name: node for node in descendants(window, pyatspi.ROLE_CHECK_BOX)}
    fields = {node.name: node for node in descendants(window, pyatspi.ROLE_TEXT)}
    progress = descendants(window, pyatspi.ROLE_PROGRESS_BAR)[0]
    results = fields["Ergebnis"]
    expected_keys = {"Wählen …": "w", "Start": "s", "Stopp": "o", "Speichern …": "c",
                     "Direkt": "d", "Prüfen": "p"}
    found = sorted(list(buttons) + list(checks))
    if found != sorted(expected_keys):
        fail(f"Schaltflächen und Kästchen {found}")
    for node in list(buttons.values()) + list(checks.values()) + [progress, results]:
        if len(node.description) < 10:
            fail(f"{node.name!r} hat keine Beschreibung, nur {node.description!r}")
    if not has(buttons["Start"], pyatspi.STATE_IS_DEFAULT):
        fail("Start ist nicht die Vorgabe-Schaltfläche")

    def expect_access_key(name):
        node = buttons.get(name) or checks[name]
        wanted = "alt+" + expected_keys[name]
        if wanted not in [binding.lower() for binding in key_bindings(node)]:
            fail(f"{name!r} hat die Tastenkürzel {key_bindings(node)}, nicht {wanted!r}")

    for name in ["Wählen …", "Start", "Direkt", "Prüfen"]:  # the ones enabled now
        expect_access_key(name)

    announced = []  # (name, seconds) of every name change
    values = []  # (value, seconds) of every value change of the bar
    pyatspi.Registry.registerEventListener(
        lambda event: announced.append((event.source.name, time.monotonic())), NAME_CHANGED)
    pyatspi.Registry.registerEventListener(
        lambda event: values.append((event.source.queryValue().currentValue, time.monotonic()))
        if event.source.getRole() == pyatspi.ROLE_PROGRESS_BAR else None, VALUE_CHANGED)

    def spoken(text):
        return any(text in name for name, _ in announced)

    # An error where the user is: the focus stays in the field, the error is announced.
    fields["Datei"].queryEditableText().setTextContents("")
    fields["Datei"].queryComponent().grabFocus()
    wait_for("der Fokus im Feld Datei", lambda: has(fields["Datei"], pyatspi.STATE_FOCUSED))
    press_keys("Return")
    wait_for("„Keine Testdatei angegeben.“ angesagt",
             lambda: spoken("Keine Testdatei angegeben."), 10)
    if not has(fields["Datei"], pyatspi.STATE_FOCUSED):
        fail("nach dem Fehler ist der Fokus nicht mehr im Feld Datei")

    # A run of several seconds, all by keyboard.
    testfile = os.path.join(slow, "messung.dat")
    fields["Datei"].queryEditableText().setTextContents(testfile)
    fields["Größe"].queryEditableText().setTextContents("150")
    announced.clear()
    values.clear()
    buttons["Start"].queryComponent().grabFocus()
    wait_for("der Fokus auf Start", lambda: has(buttons["Start"], pyatspi.STATE_FOCUSED))
    press_keys("Return")
    started = time.monotonic()
    wait_for("der Fokus auf Stopp im Lauf", lambda: has(buttons["Stopp"], pyatspi.STATE_FOCUSED))
    expect_access_key("Stopp")
    wait_for("das Ergebnis angesagt", lambda: spoken("Dauer Lesen: "), 120)
    lasted = time.monotonic() - started
    wait_for("der Fokus zurück auf Start", lambda: has(buttons["Start"], pyatspi.STATE_FOCUSED))
    expect_access_key("Speichern …")
    between = [value for value, _ in values if 0 < value < 100]
    if not between:
        fail(f"im Lauf von {lasted:.1f} s kein Fortschritt angesagt, nur {values}")
    if len(values) > lasted / PACE_SECONDS + 3:
        fail(f"{len(values)} Ansagen des Fortschritts in {lasted:.1f} s: zu viele zum Zuhören")
    if progress.queryValue().currentValue != 100:
        fail(f"am Ende zeigt der Balken {progress.queryValue().currentValue}")
    if os.path.exists(testfile):
        fail("die Testdatei blieb liegen")

    # Escape stops a long run with the focus on the result lines, away from Stopp.
    testfile = os.path.join(memory, "messung.dat")
    fields["Datei"].queryEditableText().setTextContents(testfile)
    fields["Größe"].queryEditableText().setTextContents("20000")
    announced.clear()
    buttons["Start"].queryComponent().grabFocus()
    wait_for("der Fokus auf Start", lambda: has(buttons["Start"], pyatspi.STATE_FOCUSED))
    press_keys("Return")
    wait_for("der Lauf begonnen", lambda: os.path.exists(testfile) and
             os.path.getsize(testfile) > 0, 30)
    results.queryComponent().grabFocus()
    wait_for("der Fokus auf dem Ergebnis", lambda: has(results, pyatspi.STATE_FOCUSED))
    pressed = time.monotonic()
    press_keys("Escape")
    wait_for("„Abgebrochen.“ nach Escape", lambda: spoken("Abgebrochen."), 20)
    print(f"Escape hielt den Lauf nach {time.monotonic() - pressed:.2f} s an")
    wait_for("die Testdatei entfernt", lambda: not os.path.exists(testfile), 10)
    wait_for("der Fokus zurück auf Start", lambda: has(buttons["Start"], pyatspi.STATE_FOCUSED))
finally:
    process.kill()
    process.wait()
    for folder in reversed(mounts):
        subprocess.run(["umount", "-l", folder])
    medium.terminate()
    medium.wait()
    shutil.rmtree(work, ignore_errors=True)
