#!/usr/bin/env python3
"""Changes a decision of the code inside the chat client, or of our
program's side of it, one at a time, and runs the native tests on each:
every change must fail at least one test. Works in a copy of the tree
(under $TMPDIR), never in this one.

  python3 tools/mutants.py             every change
  python3 tools/mutants.py frozen ...  only those whose name holds a word given

Prints, per change, the tests that failed, and "NOTHING" where none did;
exits 1 if any change went unnoticed or no longer applies to the code.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

ENGINE = "src/enter/engine.h"
CONTROLLER = "src/enter/controller.cpp"
HOOKS = "src/hooks/chat_hooks.cpp"

# (name, file, the code as it stands, the code changed)
CHANGES = [
    ("a thawed program stays frozen", ENGINE,
     '      Thaw(f);\n      port_.Trace("thawed");', '      port_.Trace("thawed");'),
    ("a frozen program counts as running", ENGINE,
     "      if (!port_.ProgramEnded(f.handles)) return &f;", "      if (!port_.ProgramEnded(f.handles)) return nullptr;"),
    ("a frozen program is not reminded of its token", ENGINE,
     "    if (port_.Now() - f->postedAt >= kFrozenReminderMs) PostToken(*f, controller);", "    (void)controller;"),
    ("a stalled report does not freeze", ENGINE,
     "ending == Ending::kStalled && Freeze(w.controller, w.process, token)", "false"),
    ("a late confirm does not freeze", ENGINE,
     "confirmed == Answer::kLate && Freeze(controller, process, token)", "false"),
    ("a box whose read failed or was too long counts as holding no command", ENGINE,
     "      first = port_.FirstChar(box);\n      if (read == ReadResult::kTooLong)",
     "      first = 0;\n      if (read == ReadResult::kTooLong)"),
    ("a program gone during its report is waited for", ENGINE,
     "      if (step == WaitStep::kGone) return Ending::kGone;\n", ""),
    ("a controller window is taken as the checked process's without a look", ENGINE,
     "    if (port_.StillTheirs(w.controller, w.process)) return true;", "    return true;"),
    ("a program that ended still watches its boxes until an Enter comes", ENGINE,
     "if (w.active && w.controller == controller && !port_.ProgramEnded(w.handles)) return true;",
     "if (w.active && w.controller == controller) return true;"),
    ("a program asked already is asked again", ENGINE,
     "      if (a->process == process) return true;", "      if (a->process == process) {}"),
    ("a report goes to a program asked already", ENGINE,
     '    if (AskedNow(w.process)) {\n      port_.Trace("not reported: asked already");\n      return;\n    }', ""),
    ("an unwatch with another number ends the watch", ENGINE,
     "if (w.active && w.controller == controller && w.number == number) w.active = false;",
     "if (w.active && w.controller == controller) w.active = false;"),
    ("a word the client took late is never told again", CONTROLLER,
     "    if (watched.taken && state == watched.said) continue;", "    if (state == watched.said) continue;"),
    ("a word the client did not take is neither told again at once nor later", CONTROLLER,
     "    watched.taken = channel_.Tell(watched.box, watched.keys.secret, ++serial_, state) ||\n"
     "                    channel_.Tell(watched.box, watched.keys.secret, ++serial_, state);",
     "    watched.taken = true;\n    channel_.Tell(watched.box, watched.keys.secret, ++serial_, state);"),
    ("a word the client did not take waits for the next Enter", CONTROLLER,
     " ||\n                    channel_.Tell(watched.box, watched.keys.secret, ++serial_, state);", ";"),
    ("a faded notice counts without our key", CONTROLLER,
     "[notice](const Watched& w) { return notice != 0 && w.keys.notice == notice; });",
     "[notice](const Watched& w) { return true; });"),
    ("a hook attached again to its box asks nothing of the client", CONTROLLER,
     "    if (!controller_.Recheck(box)) target_ = 0;",
     "    controller_.TellWants();\n    if (!controller_.WatchAsHooksWant(box)) target_ = 0;"),
    ("a renewed controller window watches nothing again", CONTROLLER,
     "  if (!channel_.Renew()) return;", "  return;"),
    ("our own fade takes the swatches in another order", HOOKS,
     "Fade5(app.SwatchColour(1), app.SwatchColour(2)", "Fade5(app.SwatchColour(2), app.SwatchColour(1)"),
    ("a line faded in the client leaves auto-fade on its old box", HOOKS,
     "  app.SubClass1().Attach(chat.FindTopRoomBox());", "  app.SubClass1().Attach(app.SubClass1().Target());"),
]


def run(command, cwd, **kwargs):
    return subprocess.run(command, cwd=cwd, text=True, capture_output=True, **kwargs)


def failed_tests(build):
    result = run(["ctest", "--test-dir", build, "-j", str(len(os.sched_getaffinity(0))), "--timeout", "300"], cwd=build)
    return re.findall(r"^\s*\d+ - (\S+) \(", result.stdout, re.M)


def main(words):
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    chosen = [c for c in CHANGES if not words or any(w in c[0] for w in words)]
    if not chosen:
        print("mutants: no change's name holds " + " or ".join(words))
        return 2
    copy = tempfile.mkdtemp(prefix="vulser-mutants-")
    try:
        files = run(["git", "ls-files", "-z"], cwd=here, check=True).stdout.split("\0")
        for name in filter(None, files):
            os.makedirs(os.path.join(copy, os.path.dirname(name)), exist_ok=True)
            shutil.copy2(os.path.join(here, name), os.path.join(copy, name))
        build = os.path.join(copy, "build")
        jobs = str(len(os.sched_getaffinity(0)))
        print("building the copy in " + copy)
        run(["cmake", "-S", copy, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DVULSER_BENCH=OFF"], cwd=copy, check=True)
        if run(["cmake", "--build", build, "-j", jobs], cwd=copy).returncode != 0 or failed_tests(build):
            print("mutants: the tree as it stands does not build or pass its tests")
            return 1
        unnoticed = 0
        for name, path, old, new in chosen:
            source = os.path.join(copy, path)
            with open(source) as f:
                original = f.read()
            if original.count(old) != 1:
                print(f"{name}: NO LONGER APPLIES to {path}")
                unnoticed += 1
                continue
            with open(source, "w") as f:
                f.write(original.replace(old, new))
            try:
                if run(["cmake", "--build", build, "-j", jobs], cwd=copy).returncode != 0:
                    print(f"{name}: does not build")
                    unnoticed += 1
                    continue
                caught = failed_tests(build)
                print(f"{name}: caught by {', '.join(caught)}" if caught else f"{name}: NOTHING")
                unnoticed += not caught
            finally:
                with open(source, "w") as f:
                    f.write(original)
        return 1 if unnoticed else 0
    finally:
        shutil.rmtree(copy, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
