#!/usr/bin/env python3
"""Draws the toolbar strip (ten 16 x 15 images) and the 32 x 32 program icon as
XPM files. Run once; its output is kept beside it."""
import os

W, H, N = 16, 15, 10
HERE = os.path.dirname(os.path.abspath(__file__))

# XPM colour keys.
PALETTE = {
    ' ': 'None', 'k': '#000000', 'y': '#E8C040', 'd': '#A07820', 'b': '#2050C0',
    'l': '#90B0E8', 'w': '#FFFFFF', 'g': '#808080', 's': '#C0C0C0', 'G': '#208020',
    'r': '#C03020', 'n': '#203060',
}


def canvas(w, h):
    return [[' '] * w for _ in range(h)]


def rect(c, x0, y0, x1, y1, col, fill=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            if edge:
                c[y][x] = col
            elif fill:
                c[y][x] = fill


def line(c, x0, y0, x1, y1, col):
    n = max(abs(x1 - x0), abs(y1 - y0))
    for i in range(n + 1):
        x = x0 + round((x1 - x0) * i / n) if n else x0
        y = y0 + round((y1 - y0) * i / n) if n else y0
        c[y][x] = col


def circle(c, cx, cy, r, col, fill=None):
    for y in range(len(c)):
        for x in range(len(c[0])):
            d = ((x - cx) ** 2 + (y - cy) ** 2) ** 0.5
            if abs(d - r) < 0.6:
                c[y][x] = col
            elif fill and d < r:
                c[y][x] = fill


def folder():
    c = canvas(W, H)
    rect(c, 1, 4, 13, 12, 'd', 'y')
    rect(c, 1, 2, 6, 4, 'd', 'y')
    for x in range(4, 15):
        c[7][x] = 'd'
    line(c, 4, 7, 2, 12, 'd')
    line(c, 14, 7, 13, 12, 'd')
    return c


def diskette():
    c = canvas(W, H)
    rect(c, 1, 1, 14, 13, 'k', 'n')
    rect(c, 4, 1, 11, 5, 'k', 's')
    c[2][9] = c[3][9] = c[4][9] = 'n'
    rect(c, 3, 8, 12, 13, 'k', 'w')
    return c


def arrow(mirror):
    c = canvas(W, H)
    for x in range(4, 13):
        c[5][x] = 'b'
    line(c, 12, 5, 13, 8, 'b')
    line(c, 13, 8, 11, 11, 'b')
    line(c, 4, 5, 7, 2, 'b')
    line(c, 4, 5, 7, 8, 'b')
    if mirror:
        c = [row[::-1] for row in c]
    return c


def magnifier(plus):
    c = canvas(W, H)
    circle(c, 6, 6, 4.5, 'k', 'w')
    for x in range(4, 9):
        c[6][x] = 'b'
    if plus:
        for y in range(4, 9):
            c[y][6] = 'b'
    for i in range(4):
        c[10 + i][10 + i] = 'k'
        c[10 + i][11 + i] = 'k'
    return c


def play():
    c = canvas(W, H)
    for y in range(2, 13):
        reach = 5 - abs(y - 7)
        for x in range(4, 5 + reach * 8 // 5):
            c[y][x] = 'G'
    return c


def stop():
    c = canvas(W, H)
    rect(c, 3, 2, 12, 11, 'k', 'r')
    return c


def loop():
    c = canvas(W, H)
    circle(c, 7.5, 7, 5, 'G')
    c[2][10] = c[1][9] = c[3][11] = 'G'
    return c


def sheet():
    c = canvas(W, H)
    rect(c, 3, 0, 12, 14, 'k', 'w')
    for y in (3, 5, 7, 9, 11):
        for x in range(5, 11):
            c[y][x] = 'g'
    circle(c, 11, 10, 3.2, 'b', 'b')
    c[8][11] = 'w'
    c[10][11] = c[11][11] = 'w'
    return c


def icon():
    c = canvas(32, 32)
    rect(c, 0, 0, 31, 31, 'k', 'n')
    import math
    for x in range(2, 30):
        env = math.sin(math.pi * (x - 2) / 27)
        y = 16 + round(11 * env * math.sin(x * 0.9))
        lo, hi = sorted((16, y))
        for yy in range(lo, hi + 1):
            c[yy][x] = 'l'
    for x in range(2, 30):
        c[16][x] = 'w'
    return c


def write_xpm(name, rows):
    used = sorted({ch for row in rows for ch in row})
    with open(os.path.join(HERE, name), 'w') as f:
        var = os.path.splitext(name)[0].replace('-', '_') + '_xpm'
        f.write('/* XPM */\n/* Drawn by make_images.py. */\n')
        f.write('static const char* const %s[] = {\n' % var)
        f.write('"%d %d %d 1",\n' % (len(rows[0]), len(rows), len(used)))
        for ch in used:
            f.write('"%s c %s",\n' % (ch, PALETTE[ch]))
        f.write(',\n'.join('"%s"' % ''.join(row) for row in rows))
        f.write('};\n')


def main():
    images = [folder(), diskette(), arrow(False), arrow(True), magnifier(True),
              magnifier(False), play(), stop(), loop(), sheet()]
    assert len(images) == N
    strip = [sum((img[y] for img in images), []) for y in range(H)]
    write_xpm('toolbar.xpm', strip)
    write_xpm('tvk_icon.xpm', icon())


if __name__ == '__main__':
    main()
