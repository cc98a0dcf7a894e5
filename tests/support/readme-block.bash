# The fenced code blocks of README.md, found by the heading they stand under and a text they
# hold, so that the tests run what the README shows and a changed README changes the tests.

# The note that marks a command of a shell block as one the tests do not run, with the reason:
# a bracketed phrase at the end of its comment, such as "# installs it [needs root]".
readme_not_run_note='\[(needs root|needs the network|needs the devices|long-running server|opens a window|is the test suite|benchmark|built by tests/pi|the recipe above)[^]]*\][[:space:]]*$'

# readme_blocks README LANG: each LANG block as its heading, a newline and its text, NUL-ended.
readme_blocks() {
    awk -v lang="$2" '
        inblock && /^```[ \t]*$/ { inblock = 0; if (blang == lang) printf "%s\n%s%c", heading, text, 0; next }
        inblock { text = text $0 "\n"; next }
        /^```/ { inblock = 1; blang = substr($0, 4); text = ""; next }
        /^#+ / { heading = $0; sub(/^#+ +/, "", heading) }
    ' "$1"
}

# readme_block README LANG HEADING TEXT: prints the one LANG block under HEADING that holds TEXT,
# and fails naming what it found when there is not exactly one.
readme_block() {
    local readme=$1 lang=$2 heading=$3 text=$4 block found=() 
    while IFS= read -r -d '' block; do
        [[ ${block%%$'\n'*} == "$heading" && ${block#*$'\n'} == *"$text"* ]] && found+=("${block#*$'\n'}")
    done < <(readme_blocks "$readme" "$lang")
    if [[ ${#found[@]} -ne 1 ]]; then
        echo "FAIL: $readme has ${#found[@]} $lang blocks under \"$heading\" holding \"$text\", not one" >&2
        return 1
    fi
    printf '%s' "${found[0]}"
}

# readme_commands: the commands of a shell block on standard input, one a line, with the lines
# a backslash continues joined, and blank and comment lines left out.
readme_commands() {
    awk '
        { line = pending $0; pending = "" }
        line ~ /\\$/ { pending = substr(line, 1, length(line) - 1); next }
        line ~ /^[ \t]*(#|$)/ { next }
        { print line }
        END { if (pending != "") print pending }
    '
}

# readme_registered REGISTRY TEST: the heading and the text of TEST's line in REGISTRY
# (tests/readme/blocks.txt), as two lines.
readme_registered() {
    awk -F ' [|] ' -v test="$2" '$1 == test { print $2; print $3; found = 1 } END { exit !found }' "$1" ||
        { echo "FAIL: $2 has no line in $1" >&2; return 1; }
}
