# Turns one help text of vellora-cli (cli/help) into man(7) source.
# mode=verb: line 1 is the synopsis, line 2 the summary, the rest the body; mode=topic: all body.
# Body: paragraphs; "Heading:" lines; entries "  TERM  text" (two or more blanks before the text, deeper
# indented lines continue it); under "Examples:" the indented lines are shown as they are.

# Escapes roff's special characters; every '-' becomes a minus sign (the text is code).
function code(s) {
    gsub(/\\/, "\\e", s)
    gsub(/-/, "\\-", s)
    return s
}

# Prose: a '-' that starts a word (an option) becomes a minus sign, a hyphen inside a word stays one.
function prose(s,    out, i, c, before) {
    gsub(/\\/, "\\e", s)
    out = ""
    before = " "
    for (i = 1; i <= length(s); i++) {
        c = substr(s, i, 1)
        if (c == "-" && (before == " " || before == "(" || before == "-" || before == "\""))
            out = out "\\-"
        else
            out = out c
        before = c
    }
    return out
}

# A line that could start with a control character gets a zero-width guard.
function line(s) {
    if (s ~ /^[.']/)
        s = "\\&" s
    print s
}

# Synopses and terms: literal words bold, placeholders (capitals) italic, punctuation plain.
function styled(s,    out, chunk) {
    out = ""
    while (s != "") {
        if (match(s, /^[][|.,=: ]+/)) {
            chunk = substr(s, 1, RLENGTH)
            out = out code(chunk)
        } else if (match(s, /^[A-Z][A-Z0-9_]*/)) {
            chunk = substr(s, 1, RLENGTH)
            # NAMES_WITH_UNDERSCORES are literal (environment variables), other capitals stand for a value.
            out = out (chunk ~ /_/ ? "\\fB" : "\\fI") code(chunk) "\\fR"
        } else {
            match(s, /^[^][|.,=: A-Z]+/)
            if (RLENGTH <= 0)
                RLENGTH = 1
            chunk = substr(s, 1, RLENGTH)
            out = out "\\fB" code(chunk) "\\fR"
        }
        s = substr(s, RLENGTH + 1)
    }
    return out
}

function endExamples() {
    if (inExamples) {
        print ".fi"
        print ".RE"
        inExamples = 0
    }
}

BEGIN {
    n = 0
    newParagraph = 0
    examples = 0
    inExamples = 0
    inEntry = 0
}

mode == "verb" && NR == 1 {
    split($0, words, " ")
    printf ".SS \"%s\"\n", code(words[1])
    line("\\fBvellora\\-cli\\fR " styled($0))
    next
}

mode == "verb" && NR == 2 {
    print ".br"
    line(prose($0))
    newParagraph = 1
    next
}

/^[ \t]*$/ {
    endExamples()
    newParagraph = 1
    inEntry = 0
    next
}

/^[^ ].*:$/ {
    endExamples()
    examples = ($0 == "Examples:")
    print ".PP"
    line(prose($0))
    newParagraph = 0
    inEntry = 0
    next
}

examples && /^  / {
    if (!inExamples) {
        print ".RS 4"
        print ".nf"
        inExamples = 1
    }
    line(code(substr($0, 3)))
    next
}

/^   +[^ ]/ && inEntry {
    text = $0
    sub(/^ +/, "", text)
    line(prose(text))
    next
}

/^  [^ ]/ {
    rest = substr($0, 3)
    gap = index(rest, "  ")
    term = gap ? substr(rest, 1, gap - 1) : rest
    text = gap ? substr(rest, gap) : ""
    sub(/^ +/, "", text)
    print ".TP"
    line(styled(term))
    if (text != "")
        line(prose(text))
    inEntry = 1
    newParagraph = 0
    next
}

{
    text = $0
    sub(/^ +/, "", text)
    if (newParagraph)
        print ".PP"
    newParagraph = 0
    inEntry = 0
    line(prose(text))
}

END {
    endExamples()
}
