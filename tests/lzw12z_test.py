"""lzw12z against gzip as the oracle: each command line runs with gzip and with lzw12z on copies of
the same tree, which must end the same, the same files present and absent, with the same modes
and times and the same exit statuses; only the suffix and the compressed bytes differ, and those
decode to the inputs. Then tar both ways through -I lzw12z, and kill -9 mid-run.

    python3 lzw12z_test.py LZW12Z
"""

import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

LZW12Z = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else "lzw12z"
TOOLS = {"gzip": (["gzip"], ".gz"), "lzw12z": ([LZW12Z], ".lzw")}
OLD_TIME = 1577934245  # 2020-01-02: inputs with a time of their own, which outputs keep


def make_tree(root):
    """Text, binary bytes, a private file and a subdirectory, each with a time of its own."""
    (root / "sub").mkdir(parents=True)
    files = {
        "a": "".join(f"{n} line of text\n" for n in range(20000)).encode(),
        "b": bytes((n * 7919) % 251 for n in range(50000)),
        "private": b"secret\n" * 100,
        "sub/c": b"in a directory\n" * 500,
    }
    for name, data in files.items():
        (root / name).write_bytes(data)
        os.utime(root / name, (OLD_TIME, OLD_TIME + hash(name) % 1000))
    os.chmod(root / "private", 0o600)
    os.chmod(root / "b", 0o640)


def state(root, suffix):
    """Every file under `root`: its path with the tool's suffix written as SUF, mode and time, and
    its bytes, decoded where it is compressed."""
    found = {}
    for path in sorted(root.rglob("*")):
        if path.is_dir():
            continue
        name = str(path.relative_to(root))
        data = path.read_bytes()
        if name.endswith(suffix):
            name = name[: -len(suffix)] + ".SUF"
        stat = path.stat()
        found[name] = (oct(stat.st_mode & 0o7777), stat.st_mtime_ns, data)
    return found


def decoded(tool, data):
    command = {"gzip": ["gzip", "-dc"], "lzw12z": [LZW12Z, "-dc"]}[tool]
    return subprocess.run(command, input=data, capture_output=True, check=True).stdout


class LikeGzip(unittest.TestCase):
    # (what the case shows, the arguments with SUF for the tool's suffix, the files compressed
    # beforehand with -k, files made beforehand, standard input's file)
    CASES = [
        ("one file", ["a"], [], {}, None),
        ("several files", ["a", "b", "private"], [], {}, None),
        ("kept", ["-k", "a"], [], {}, None),
        ("to standard output", ["-c", "a", "b"], [], {}, None),
        ("decompressed", ["-d", "a.SUF"], ["a"], {}, None),
        ("decompressed and kept", ["-dk", "a.SUF", "b.SUF"], ["a", "b"], {}, None),
        ("an existing output is not replaced", ["a"], [], {"a.SUF": b"old"}, None),
        ("an existing output replaced with -f", ["-f", "a"], [], {"a.SUF": b"old"}, None),
        ("tested", ["-t", "a.SUF"], ["a"], {}, None),
        ("a cut stream fails the test", ["-t", "cut.SUF"], [], {"cut.SUF": "cut"}, None),
        ("a damaged stream fails the test", ["-t", "bad.SUF"], [], {"bad.SUF": "damaged"}, None),
        ("recursive", ["-r", "sub"], [], {}, None),
        ("a directory without -r", ["sub"], [], {}, None),
        ("a missing input", ["missing", "a"], [], {}, None),
        ("a name without the suffix", ["-d", "a"], [], {}, None),
        ("quiet", ["-q", "sub"], [], {}, None),
        ("another suffix", ["-S", ".zz", "a"], [], {}, None),
        ("a filter", [], [], {}, "a"),
        ("a filter, decompressing", ["-d"], ["a"], {}, "a.SUF"),
        ("verbose", ["-v", "b"], [], {}, None),
    ]

    def run_case(self, tool, work, arguments, compressed, made, stdin):
        command, suffix = TOOLS[tool]
        root = work / tool
        make_tree(root)
        for name in compressed:
            subprocess.run(command + ["-k", name], cwd=root, check=True)
        for name, content in made.items():
            target = root / name.replace(".SUF", suffix)
            if content in ("cut", "damaged"):
                subprocess.run(command + ["-k", "a"], cwd=root, check=True)
                whole = (root / ("a" + suffix)).read_bytes()
                (root / ("a" + suffix)).unlink()
                middle = len(whole) // 2 // 3 * 3
                # Cut inside a code (a cut between two codes leaves a shorter stream, whole), or
                # two 4095s in the middle: the second starts a block, where no code of 256 or
                # more may (and gzip's check sum fails).
                content = (whole[: middle + 1] if content == "cut" else
                           whole[:middle] + b"\xff\xff\xff" + whole[middle + 3:])
            target.write_bytes(content)
            os.utime(target, (OLD_TIME, OLD_TIME))
        arguments = [argument.replace(".SUF", suffix) for argument in arguments]
        stdin_file = open(root / stdin.replace(".SUF", suffix), "rb") if stdin else subprocess.DEVNULL
        try:
            done = subprocess.run(command + arguments, cwd=root, stdin=stdin_file,
                                  capture_output=True)
        finally:
            if stdin:
                stdin_file.close()
        output = done.stdout
        if output and not ("-d" in arguments or "-dk" in arguments or "-dc" in arguments):
            output = decoded(tool, output)
        return done.returncode, state(root, suffix), output, done.stderr

    def test_command_lines_end_as_gzip_ends_them(self):
        for what, arguments, compressed, made, stdin in self.CASES:
            with self.subTest(what), tempfile.TemporaryDirectory() as directory:
                work = pathlib.Path(directory)
                gzip = self.run_case("gzip", work, arguments, compressed, made, stdin)
                ours = self.run_case("lzw12z", work, arguments, compressed, made, stdin)
                self.assertEqual(ours[0], gzip[0], f"exit status; stderr {ours[3]!r}")
                self.assertEqual(sorted(ours[1]), sorted(gzip[1]), "the files present")
                for name, (mode, mtime, data) in gzip[1].items():
                    our_mode, our_mtime, our_data = ours[1][name]
                    self.assertEqual(our_mode, mode, name)
                    self.assertEqual(our_mtime, mtime, name)
                    broken = data == b"old" or name in ("cut.SUF", "bad.SUF")
                    if name.endswith(".SUF") and not broken:
                        self.assertEqual(decoded("lzw12z", our_data), decoded("gzip", data), name)
                    elif not name.endswith((".SUF", ".zz")):
                        self.assertEqual(our_data, data, name)
                self.assertEqual(ours[2], gzip[2], "standard output, decoded")
                self.assertEqual(bool(ours[3]), bool(gzip[3]), f"something said: {ours[3]!r}")

    def test_compressed_data_is_not_written_to_a_terminal_without_f(self):
        if shutil.which("script") is None:
            self.skipTest("no script(1) to make a terminal")
        with tempfile.TemporaryDirectory() as directory:
            root = pathlib.Path(directory)
            make_tree(root)
            # As gzip refuses it from standard input; lzw12z refuses a named file's too.
            lines = [("gzip", "gzip < a", 1), ("lzw12z", f"{LZW12Z} < a", 1),
                     ("lzw12z", f"{LZW12Z} -c a", 1), ("lzw12z", f"{LZW12Z} -dc a.lzw", 0),
                     ("lzw12z", f"{LZW12Z} -fc a > /dev/null", 0)]
            subprocess.run([LZW12Z, "-k", "a"], cwd=root, check=True)
            for tool, line, status in lines:
                done = subprocess.run(["script", "-qec", line, "/dev/null"], cwd=root,
                                      capture_output=True, stdin=subprocess.DEVNULL)
                self.assertEqual(done.returncode, status, line)
                self.assertTrue((root / "a").exists(), line)


class WithTar(unittest.TestCase):
    def test_tar_creates_and_extracts_through_lzw12z(self):
        with tempfile.TemporaryDirectory() as directory:
            work = pathlib.Path(directory)
            make_tree(work / "tree")
            archive = work / "tree.tar.lzw"
            subprocess.run(["tar", "-I", LZW12Z, "-cf", str(archive), "tree"], cwd=work, check=True)
            self.assertEqual(archive.read_bytes()[:1], b"t")  # the first code: "t" of "tree/"
            (work / "out").mkdir()
            subprocess.run(["tar", "-I", LZW12Z, "-xf", str(archive)], cwd=work / "out", check=True)
            subprocess.run(["tar", "-I", LZW12Z, "-df", str(archive)], cwd=work, check=True)
            self.assertEqual(state(work / "out" / "tree", ".lzw"), state(work / "tree", ".lzw"))


class Killed(unittest.TestCase):
    def test_kill_9_leaves_no_cut_stream_and_no_input_removed(self):
        with tempfile.TemporaryDirectory() as directory:
            work = pathlib.Path(directory)
            big = work / "big"
            with open(big, "wb") as file:
                for n in range(40):
                    file.write(os.urandom(1 << 20) + bytes(1 << 20))
            before = big.read_bytes()
            process = subprocess.Popen([LZW12Z, "big"], cwd=work)
            # Killed once its hidden temporary is there, while it writes.
            deadline = time.monotonic() + 30
            while not any(path.name.startswith(".big.lzw") for path in work.iterdir()):
                self.assertLess(time.monotonic(), deadline, "no temporary appeared")
                time.sleep(0.002)
            process.send_signal(signal.SIGKILL)
            process.wait()
            self.assertFalse((work / "big.lzw").exists(), "a cut stream under the name")
            self.assertEqual(big.read_bytes(), before, "the input is there, whole")


if __name__ == "__main__":
    unittest.main(verbosity=1)
