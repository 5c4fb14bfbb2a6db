#!/usr/bin/env python3
"""Writes the seeds of fuzz/corpus/fonts_colors: the hand-made stroke fonts
of the tests and the shipped modern font, damaged fonts (no end mark, bytes
out of range, offsets past the data, fewer than 256 offsets, words for
numbers, CRLF line ends, more than 15000 bytes), font lists, colour tables
(good, over 256 entries, negative and huge leading numbers, '#' words) and
attribute strings with odd items.

    python3 fuzz/make_fonts_colors_seeds.py
"""
import os

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
out = os.path.join(here, "corpus", "fonts_colors")


def offsets(mapping):
    return " ".join(str(mapping.get(c, -1)) for c in range(256)) + "\n"


def copy(name, src):
    with open(os.path.join(root, src), "rb") as f:
        write(name, f.read())


def write(name, data):
    if isinstance(data, str):
        data = data.encode()
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(out, exist_ok=True)
    copy("font_old", "tests/fixtures/graphics/old.fnt")
    copy("font_new", "tests/fixtures/graphics/new.fnt")
    copy("font_modern", "data/modern.fnt")
    copy("list_shipped", "data/zem.fnl")

    glyph = "255 128 35 20 35 255 254 "
    write("font_no_end", "255 128 35 20 35 255 ")
    write("font_byte_300", "255 128 35 300 35 255 254 " + offsets({97: 1}))
    write("font_offset_past", glyph + offsets({97: 99}))
    write("font_few_offsets", glyph + "1 1 1\n")
    write("font_words", "255 128 35 twenty 35 255 254 " + offsets({97: 1}))
    write("font_crlf", (glyph + "\n" + offsets({97: 1})).replace("\n", "\r\n"))
    write("font_big", "255 " + "128 35 " * 7600 + "255 254 " + offsets({97: 1}))
    write("font_odd_pairs", "1 odd 130 35 20 255 a 5 255 b 254\n" + offsets({97: 0, 98: 4}))

    write("font_garbled", "255\n128 35 2O 35 255\n254\n" + offsets({97: 1}))
    write("font_nul_cut", "255 128 35 2\0" + "0 35 255 254\n" + offsets({97: 1}).rstrip("\n"))
    write("font_split_offset", glyph + offsets({97: 1}).replace("-1\n", "- 1\n", 1))
    write("list_garbled", "modern modern.fnt\nroman\ngreek gr\0eek.fnt\nfutura futura.fnt")

    write("list_twelve", "".join("f%d font%d.fnt\n" % (i, i) for i in range(1, 13)))
    write("list_long", "x" * 40 + " " + "y" * 300 + "\nabbr\n\n" + "z " * 50 + "\n")

    write("clr_four", "black 0 0 0\nwhite 1 1 1\nEND\nred #ff0000\n")
    write("clr_over_256", "".join("c%d %f 0 0\n" % (i, i / 300) for i in range(300)))
    write("clr_numbers", "-3 neg 1 1 1\n300 far 1 1 1\n99999999999 huge 0 0 0\n"
          "250 late 0 0 1\nbright 2 -1 nan\n\r\nplain\n# comment\nEND\n"
          "hex #GG0000\nlong " + "n" * 150 + " 0 0 0\n")
    write("clr_garbled", "black 0 0 0\nred 0,5 0 0\nred 1 O 0\nred 0..5 0 0\nred 1 0\nred 1 0 0 1\n"
          "red #ff00zz\nred 1e999 0 0\n12 red 1 0\n1O red 1 0 0\nwhite 1 1 1")
    write("words", "#00ff00\n#000255000\n#256000000\n#12\nnone\nEND\npbgry\n12\n"
          "magenta:s4\n::::\nhi=nan\ns99999999999\nred:wi=2:st=dsh:fi=hat\n"
          "co=blue:hi=0.8:te=1.2:fo=1\n:w3:fM\nfo=" + "9" * 30 + "\n:te=inf:wi=-1e40\n")


if __name__ == "__main__":
    main()
