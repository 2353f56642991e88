#!/usr/bin/env python3
"""Writes the icon font's name -> code point table as C++ source.

The rounded Material icon font draws an icon for a ligature of its name ("check") and also for
a private-use code point. The table is read from the font itself: each ligature of the GSUB
table names its component characters, and the ligature glyph's code point comes from the
reversed character map.
"""
import sys

from fontTools.ttLib import TTFont


def ligature_tables(gsub):
    for lookup in gsub.LookupList.Lookup:
        for sub in lookup.SubTable:
            if lookup.LookupType == 7:
                sub = sub.ExtSubTable
            if getattr(sub, "LookupType", None) == 4:
                yield sub.ligatures


def main(font_path, out_path):
    font = TTFont(font_path)
    code_point_of = {}
    for code_point, glyph in font.getBestCmap().items():
        code_point_of.setdefault(glyph, code_point)

    table = {}
    for ligatures in ligature_tables(font["GSUB"].table):
        for first, entries in ligatures.items():
            for lig in entries:
                glyphs = [first] + list(lig.Component)
                if not all(g in code_point_of for g in glyphs) or lig.LigGlyph not in code_point_of:
                    continue
                name = "".join(chr(code_point_of[g]) for g in glyphs)
                if name.isascii() and name.replace("_", "").isalnum():
                    table[name] = code_point_of[lig.LigGlyph]
    if "check" not in table:
        sys.exit(f"{font_path}: no ligature table found")

    with open(out_path, "w", encoding="ascii") as out:
        out.write("// Generated from the icon font at build time; do not edit.\n")
        for name in sorted(table):
            out.write(f'{{ "{name}", 0x{table[name]:04X} }},\n')


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: icon_codepoints.py FONT OUTPUT")
    main(sys.argv[1], sys.argv[2])
