"""The bash completion of pelmaro-convert as bash runs it: the completion file
sourced after bash-completion's own functions (/usr/share/bash-completion), a
command line given as bash gives it to the completion function, and what the
function offers. Used on the file the build makes and on the one the package
installs.
"""
import os
import re
import subprocess
import tempfile


def completions(completion_file, line, folder):
    """What bash completion offers at the end of the command `line`, run in
    `folder`."""
    # Bash splits the line into words at blanks and at "=", which is a word.
    words = line.replace("=", " = ").split()
    if line.endswith(" "):
        words.append("")
    script = """
source /usr/share/bash-completion/bash_completion
source "$1"
COMP_LINE=$2
shift 2
COMP_WORDS=("$@")
COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
COMP_POINT=${#COMP_LINE}
COMPREPLY=()
_pelmaro_convert pelmaro-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\\n' "${COMPREPLY[@]}"
"""
    result = subprocess.run(["bash", "-c", script, "bash", completion_file, line, *words], cwd=folder,
                            capture_output=True, text=True)
    assert result.returncode == 0, f"bash: exit {result.returncode}\n{result.stderr}"
    assert not result.stderr, f"{line!r}: bash says {result.stderr}"
    return sorted(line for line in result.stdout.splitlines() if line)


def check_completion(completion_file, converter):
    """The completion offers every long option that `converter --help` names,
    each option's values (its words, files or folders, numbers of jobs, nothing
    for a value of one's own or after --help), and files elsewhere."""
    completion_file = os.path.abspath(completion_file)
    help_text = subprocess.run([converter, "--help"], capture_output=True, text=True, check=True).stdout
    long_options = sorted(set(re.findall(r"(?<![\w-])(--[a-z][a-z-]*)", help_text)))
    assert "--format" in long_options and "--dither" in long_options, long_options
    jobs = [str(n) for n in range(1, os.cpu_count() + 1)]
    with tempfile.TemporaryDirectory() as folder:
        for name in ["logo(176x220).raw", "pic.bmp"]:
            open(os.path.join(folder, name), "wb").close()
        os.mkdir(os.path.join(folder, "out"))
        files = ["logo(176x220).raw", "out", "pic.bmp"]
        table = [
            ("pelmaro-convert --", long_options),
            ("pelmaro-convert --f", ["--format"]),
            ("pelmaro-convert --format ", ["bmp", "c", "h", "png"]),
            ("pelmaro-convert -f p", ["png"]),
            ("pelmaro-convert --format=b", ["bmp"]),
            ("pelmaro-convert --byte-order ", ["big", "little"]),
            ("pelmaro-convert -b l", ["little"]),
            ("pelmaro-convert --pixel-format ", ["bgr565", "rgb565"]),
            ("pelmaro-convert --output-dir ", ["out"]),
            ("pelmaro-convert --output-dir=o", ["out"]),
            ("pelmaro-convert --size ", []),
            ("pelmaro-convert --name ", []),
            ("pelmaro-convert --background ", []),
            ("pelmaro-convert --jobs ", sorted(jobs)),
            ("pelmaro-convert -j 1", sorted(n for n in jobs if n.startswith("1"))),
            ("pelmaro-convert --help ", []),
            ("pelmaro-convert -v ", []),
            ("pelmaro-convert --depfile ", files),
            ("pelmaro-convert -q ", files),
            ("pelmaro-convert --dither p", ["pic.bmp"]),
        ]
        for line, expected in table:
            offered = completions(completion_file, line, folder)
            assert offered == expected, f"{line!r}: offered {offered}, expected {expected}"
    return len(table)
