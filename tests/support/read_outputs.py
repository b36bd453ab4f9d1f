#!/usr/bin/env python3
"""Reads what spotlane-cli scan writes besides the report, with the standard
library only, and prints what the test script compares:

  read_outputs.py png FILE       WIDTHxHEIGHT of a PNG whose chunks, CRCs and
                                 image data check out
  read_outputs.py svg FILE       WIDTHxHEIGHT (of the view box) of an SVG
                                 that parses as XML
  read_outputs.py grid REPORT CSV JSON
                                 "agree", or the first disagreement between
                                 the report's two grids, the CSV and the JSON
"""
import csv
import json
import math
import struct
import sys
import xml.etree.ElementTree as ET
import zlib

BANDS = [160, 80, 40, 30, 20, 17, 15, 12, 10]
# The bands after the report's nine, in their order; 0 is "other".
MORE_BANDS = [2200, 630, 60, 6, 4, 2, 0]


def read_png(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise SystemExit("not a PNG signature")
    pos, chunks, idat = 8, [], b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        (crc,) = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise SystemExit("bad CRC in chunk %r" % kind)
        chunks.append(kind)
        if kind == b"IDAT":
            idat += body
        pos += 12 + length
    if chunks[0] != b"IHDR" or chunks[-1] != b"IEND":
        raise SystemExit("chunks out of order: %r" % chunks)
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row = 1 + (width * channels * depth + 7) // 8
    if len(zlib.decompress(idat)) != row * height:
        raise SystemExit("image data of the wrong size")
    return "%dx%d" % (width, height)


def read_svg(path):
    root = ET.parse(path).getroot()
    if root.tag != "{http://www.w3.org/2000/svg}svg":
        raise SystemExit("root element is %s" % root.tag)
    left, top, width, height = root.get("viewBox").split()
    return "%sx%s" % (width, height)


def report_grids(path):
    """The margin and count grids of the report: {(band, hour): text}."""
    lines = open(path, encoding="latin-1", newline="").read().split("\r\n")
    grids = []
    for first in (12, 26):  # 0-based index of each grid's 160 m row
        grid = {}
        for band, line in zip(BANDS, lines[first:first + 9]):
            label, cells = line.split("|")
            assert int(label) == band, line
            for hour in range(24):
                grid[(band, hour)] = cells[1 + 4 * hour:5 + 4 * hour].strip()
        grids.append(grid)
    return grids


def report_count(count):
    if count < 4:
        return "-"
    return str(count) if count <= 999 else "%.1f" % math.log10(count)


def report_margin(count, mean):
    return "-" if count < 4 else str(math.trunc(mean))


def compare_grids(report, csv_path, json_path):
    margins, counts = report_grids(report)
    rows = list(csv.reader(open(csv_path, newline="")))
    if rows[0][:6] != ["band_m", "hour_utc", "spots", "margin_db_mean", "margin_db_sd",
                       "margin_db_se"]:
        return "CSV header %r" % rows[0]
    document = json.load(open(json_path))
    cells = document["grid"]
    # Every match is in a cell of some band, and has a station on each side.
    matched = document["totals"]["matched"]
    if sum(cell["spots"] for cell in cells) != matched:
        return "JSON cells hold %d spots of %d" % (sum(c["spots"] for c in cells), matched)
    for side in ("tx", "rx"):
        if sum(s["spots"] for s in document["stations"][side]) != matched:
            return "JSON %s stations do not add up to %d" % (side, matched)
    if len(cells) != len(rows) - 1:
        return "JSON has %d cells, CSV %d rows" % (len(cells), len(rows) - 1)
    # The nine, then each other band with a spot, 24 hours each.
    bands = [int(row[0]) for row in rows[1::24]]
    more = bands[9:]
    if bands[:9] != BANDS or more != [b for b in MORE_BANDS if b in more]:
        return "CSV bands %r" % bands
    for band in more:
        if not any(int(r[2]) for r in rows[1:] if int(r[0]) == band):
            return "CSV lists %d m without a spot" % band
    for row, cell in zip(rows[1:], cells):
        band, hour, count = int(row[0]), int(row[1]), int(row[2])
        mean = float(row[3]) if row[3] else None
        if (mean is None) != (count == 0):
            return "CSV mean %r for %d spots" % (row[3], count)
        if (cell["band_m"], cell["hour_utc"], cell["spots"]) != (band, hour, count):
            return "JSON cell %r, CSV row %r" % (cell, row)
        if cell["margin_db_mean"] != mean:
            return "JSON mean %r, CSV mean %r" % (cell["margin_db_mean"], mean)
        for text, name in ((row[4], "margin_db_sd"), (row[5], "margin_db_se")):
            if (text == "") != (count < 2) or cell[name] != (float(text) if text else None):
                return "%s %r in the CSV, %r in the JSON, for %d spots" % (name, text,
                                                                       cell[name], count)
        if band not in BANDS:
            continue
        if counts[(band, hour)] != report_count(count):
            return "count %d for %d m %d UTC, report %s" % (count, band, hour,
                                                            counts[(band, hour)])
        if count and margins[(band, hour)] != report_margin(count, mean):
            return "mean %r for %d m %d UTC, report %s" % (mean, band, hour,
                                                           margins[(band, hour)])
    return "agree"


def main():
    what = sys.argv[1]
    if what == "png":
        print(read_png(sys.argv[2]))
    elif what == "svg":
        print(read_svg(sys.argv[2]))
    elif what == "grid":
        print(compare_grids(*sys.argv[2:5]))
    else:
        raise SystemExit("unknown check " + what)


main()
