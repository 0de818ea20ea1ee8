#!/usr/bin/env python3
"""Independent reference for the model-template fixture of ModulesTarvoModelTemplateTest.cpp.

Computes the template points and the merged model straight from the written algorithm (class
averages, lines, outliers, template points, extension, fitting, the factor after the last fitted
point). The map times are whole milliseconds, so their variables hold them exactly. Run it to print
the expected values that the test lists (the model values to 9 decimals).
"""

def pcol(c):
    return 0.25 + 0.0625 * c


PETROL = [(2, 3), (2, 4), (3, 4), (4, 5), (5, 6), (5, 7), (6, 7), (7, 8), (8, 9), (9, 12), (10, 11), (11, 12)]
GAS = [(3, 4), (4, 4), (5, 5), (6, 6), (7, 6), (8, 7), (9, 8), (10, 8)]
MODEL = [(0, 1), (2, 2.5), (4, 5), (8, 9), (12, 13), (15, 16), (25, 26)]
LAST = 6


def averages(points):
    cls = [[0.0, 0.0, 0] for _ in range(80)]  # Tb, Pcol, count
    for c, tb in points:
        cls[c][1] = pcol(c)
        cls[c][0] += tb
        cls[c][2] += 1
    for r in cls:
        if r[2]:
            r[0] /= r[2]
    return cls


def line(points):
    n = len(points)
    sx = sum(pcol(c) for c, _ in points)
    sy = sum(tb for _, tb in points)
    sxx = sum(pcol(c) ** 2 for c, _ in points)
    sxy = sum(pcol(c) * tb for c, tb in points)
    d = n * sxx - sx * sx
    if d <= 0:
        return 0.0, 0.0
    return (n * sxy - sy * sx) / d, (sy * sxx - sxy * sx) / d


def outlier(cls, slope, icpt, limit):
    best, out = 0.0, 0
    for c in range(limit):
        if cls[c][2] >= 1:
            r = (slope * cls[c][1] + icpt - cls[c][0]) ** 2
            if r > best:
                best, out = r, c
    return out


def model_tg(tb):
    for j in range(1, LAST + 1):
        if MODEL[j][0] > tb:
            a, b = MODEL[j - 1], MODEL[j]
            return a[1] + (b[1] - a[1]) * (tb - a[0]) / (b[0] - a[0])
    raise SystemExit("no segment")


def fit(xs, ys, x):
    n, sx, sy = len(xs), sum(xs), sum(ys)
    sxx = sum(v * v for v in xs)
    sxy = sum(a * b for a, b in zip(xs, ys))
    d = n * sxx - sx * sx
    return (n * sxy - sx * sy) / d * x + (sxx * sy - sx * sxy) / d


pet, gas = averages(PETROL), averages(GAS)
po = outlier(pet, *line(PETROL), len(PETROL))
go = outlier(gas, *line(GAS), 80)
templ = []
for k in range(80):
    if k == go:
        continue
    g = gas[k]
    xs, ys, below, above = [], [], 0, 0
    for l in range(80):
        if l == po or not (g[1] - 0.15 <= pet[l][1] <= g[1] + 0.15):
            continue
        xs.append(pet[l][1])
        ys.append(pet[l][0])
        if pet[l][1] < g[1]:
            below += 1
        else:
            above += 1
    if below and above:
        templ.append((k, fit(xs, ys, g[1]), model_tg(g[0])))

print("petrol outlier", po, "gas outlier", go)
for k, tb, tg in templ:
    print("template class %d: Tb %.9f Tg %.9f" % (k, tb, tg))

# merge: the local model points start as the stored model, disabled beyond it
W = [list(p) for p in MODEL] + [[65535.0, 65535.0] for _ in range(15 - len(MODEL))]
L = LAST
mod = [list(p) for p in MODEL[: L + 1]]
for o in range(L + 1):
    W[o] = list(MODEL[o])
M = max((tb for _, tb, _ in templ), default=0.0)


def at(a, b, x):
    return a[1] + (b[1] - a[1]) * (x - a[0]) / (b[0] - a[0])


if W[2][0] < M:
    end = L
    for a in range(end + 1):
        d = W[a][0]
        if M - 1.5 < d < M:
            break
        if d > M and a < L:
            p = [M - 0.5, at(mod[a - 1], mod[a], M - 0.5)]
            mod[a] = p
            W[a] = [round(p[0]), round(p[1])]
            break
        if d > M and a == L and L < 14:
            p = [M - 0.5, at(mod[a - 1], mod[a], M - 0.5)]
            mod.insert(a, p)
            W[a + 1] = list(W[a])
            W[a] = [round(p[0]), round(p[1])]
            L += 1

j0, before = -1, {}
tpts = [(tb, tg) for _, tb, tg in templ]
for j in range(3, L + 1):
    before[j] = W[j][1]
    x = mod[j][0]
    lo, hi = 0.8 * W[j][0], 1.2 * W[j][0]
    for _ in range(9):
        sel = [(tb, tg) for tb, tg in tpts if lo < tb < hi]
        if any(tb < x for tb, _ in sel) and any(tb >= x for tb, _ in sel):
            W[j][1] = fit([t for t, _ in sel], [g for _, g in sel], x)
            j0 = j
            break
        lo -= 1
        hi += 1
if j0 >= 0:
    factor = 1 + (mod[j0][1] - before[j0]) / (MODEL[j0][1] - W[0][1])
    for j in range(j0 + 1, L + 1):
        W[j][1] = mod[j][1] * factor

print("largest template Tb %.9f, last fitted %d" % (M, j0))
for i, (tb, tg) in enumerate(W):
    print("model %2d: Tb %.9f Tg %.9f" % (i, tb, tg))
