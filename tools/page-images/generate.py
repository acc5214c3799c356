#!/usr/bin/python3
"""Draws the page's two images procedurally and writes them into
Source/ui/public/images/:

  paper1.jpg            800 x 600 baseline JPEG (JFIF + Exif), a warm, stained
                        parchment texture
  shell_decoration.png  600 x 1104 RGBA PNG, an engraved, lightly hand-coloured
                        drawing of a spiny spiral shell seen from above and
                        from below, on a transparent ground

The output is deterministic (fixed seeds). Needs Pillow and NumPy
(Debian: python3-pil python3-numpy).
"""
import argparse
import math
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

REPO_ROOT = Path(__file__).resolve().parents[2]
DEFAULT_OUTPUT_DIR = REPO_ROOT / "Source" / "ui" / "public" / "images"

PAPER_SIZE_PX = (800, 600)
SHELL_SIZE_PX = (600, 1104)
# The shell is drawn at this multiple of its final size, then reduced, which
# smooths the engraved lines.
SHELL_SUPERSAMPLING = 2

INK = (62, 44, 34)
WASH_LIGHT = (222, 190, 150)
WASH_DARK = (176, 120, 78)


# ---------------------------------------------------------------- parchment

def fractal_noise(rng, size, octaves, base_cells):
    """Sum of smooth value noise over `octaves`, each with twice the cells of
    the last and half the weight; the result lies in 0..1."""
    width, height = size
    total = np.zeros((height, width), dtype=np.float64)
    weight_sum = 0.0
    for octave in range(octaves):
        cells = base_cells * 2 ** octave
        grid = rng.random((cells + 1, int(cells * width / height) + 1))
        layer = Image.fromarray((grid * 255).astype(np.uint8)).resize(size, Image.BICUBIC)
        weight = 0.5 ** octave
        total += weight * np.asarray(layer, dtype=np.float64) / 255.0
        weight_sum += weight
    return total / weight_sum


def stain_layer(rng, size, count):
    """Darkening from tea-coloured stains: soft blots whose rims dried darker."""
    width, height = size
    ys, xs = np.mgrid[0:height, 0:width]
    darkness = np.zeros((height, width))
    for _ in range(count):
        cx, cy = rng.uniform(0, width), rng.uniform(0, height)
        radius = rng.uniform(40, 170)
        strength = rng.uniform(0.04, 0.11)
        distance = np.hypot((xs - cx) / radius, (ys - cy) / (radius * rng.uniform(0.6, 1.0)))
        blot = np.clip(1.0 - distance, 0.0, 1.0) ** 1.2
        rim = np.exp(-((distance - 1.0) / 0.08) ** 2)
        darkness += strength * (blot + 0.35 * rim)
    # Real stains dry unevenly: break them up with coarse noise.
    return darkness * (0.4 + 1.2 * fractal_noise(rng, size, octaves=3, base_cells=4))


def fibre_layer(rng, size, count):
    """Faint fibres: short, thin, slightly curved strokes, lighter and darker."""
    image = Image.new("L", size, 128)
    draw = ImageDraw.Draw(image)
    width, height = size
    for _ in range(count):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        angle = rng.uniform(0, math.pi)
        length = rng.uniform(8, 40)
        bend = rng.uniform(-0.3, 0.3)
        points = []
        for step in range(6):
            t = step / 5
            a = angle + bend * t
            points.append((x + math.cos(a) * length * t, y + math.sin(a) * length * t))
        draw.line(points, fill=int(rng.choice([100, 150])), width=1)
    blurred = image.filter(ImageFilter.GaussianBlur(0.6))
    return (np.asarray(blurred, dtype=np.float64) - 128.0) / 128.0


def draw_parchment(seed=1773):
    rng = np.random.default_rng(seed)
    width, height = PAPER_SIZE_PX
    base = np.array([240, 224, 192], dtype=np.float64)
    mottling = fractal_noise(rng, PAPER_SIZE_PX, octaves=6, base_cells=3)
    grain = rng.normal(0.0, 1.0, (height, width))
    stains = stain_layer(rng, PAPER_SIZE_PX, count=9)
    fibres = fibre_layer(rng, PAPER_SIZE_PX, count=900)

    ys, xs = np.mgrid[0:height, 0:width]
    edge_distance = np.hypot((xs - width / 2) / (width / 2), (ys - height / 2) / (height / 2))
    vignette = np.clip(edge_distance - 0.55, 0.0, None) ** 1.6 * 0.45

    shade = 1.0 - 0.16 * (mottling - 0.5) * 2.0 - stains - vignette + 0.05 * fibres
    # Stains and edges turn browner as well as darker: less blue, then less green.
    tint = np.stack([np.ones_like(shade),
                     1.0 - 0.35 * (1.0 - shade),
                     1.0 - 0.9 * (1.0 - shade)], axis=-1)
    rgb = base * shade[..., None] * tint + grain[..., None] * 3.0
    return Image.fromarray(np.clip(rgb, 0, 255).astype(np.uint8), "RGB")


def exif_block():
    exif = Image.Exif()
    exif[0x010E] = "Parchment texture"   # ImageDescription
    exif[0x0131] = "tools/page-images/generate.py"  # Software
    return exif.tobytes()


# ------------------------------------------------------------------- shell

def spiral_point(cx, cy, radius, angle, squash=1.0):
    return (cx + radius * math.cos(angle), cy + radius * math.sin(angle) * squash)


class ShellEngraver:
    """Engraves on a supersampled RGBA canvas; coordinates are given in final pixels."""

    def __init__(self, seed):
        self.scale = SHELL_SUPERSAMPLING
        size = (SHELL_SIZE_PX[0] * self.scale, SHELL_SIZE_PX[1] * self.scale)
        self.wash = Image.new("RGBA", size, (0, 0, 0, 0))
        self.ink = Image.new("RGBA", size, (0, 0, 0, 0))
        self.wash_draw = ImageDraw.Draw(self.wash)
        self.ink_draw = ImageDraw.Draw(self.ink)
        self.rng = np.random.default_rng(seed)

    def _scaled(self, points):
        return [(x * self.scale, y * self.scale) for x, y in points]

    def line(self, points, weight=1.0, alpha=230):
        jitter = [(x + self.rng.normal(0, 0.15), y + self.rng.normal(0, 0.15)) for x, y in points]
        self.ink_draw.line(self._scaled(jitter), fill=INK + (alpha,),
                           width=max(1, round(weight * self.scale)), joint="curve")

    def fill(self, points, colour, alpha):
        self.wash_draw.polygon(self._scaled(points), fill=colour + (alpha,))

    def finish(self):
        wash = self.wash.filter(ImageFilter.GaussianBlur(1.5 * self.scale))
        combined = Image.alpha_composite(wash, self.ink)
        return combined.resize(SHELL_SIZE_PX, Image.LANCZOS)


def whorl_radius(outer_radius, angle, total_angle, growth):
    """Logarithmic spiral: the radius shrinks by `growth` per radian inward."""
    return outer_radius * math.exp(-growth * (total_angle - angle))


def engrave_shell_from_above(engraver, cx, cy, outer_radius):
    """A spiny spiral seen from its apex: whorl sutures, growth ribs across each
    whorl, shading hatches on the side away from the light, spines on the
    last whorl's shoulder."""
    turns = 4.5
    total_angle = turns * 2 * math.pi
    growth = 0.1
    steps = 720

    def point(angle, radius_fraction=1.0):
        radius = whorl_radius(outer_radius, angle, total_angle, growth) * radius_fraction
        return spiral_point(cx, cy, radius, angle + 0.6)

    outline = [point(total_angle * i / steps) for i in range(steps + 1)]
    last_turn = [point(total_angle - 2 * math.pi * i / steps) for i in range(steps + 1)]
    engraver.fill(last_turn, WASH_LIGHT, 150)
    inner_half = [point(total_angle * i / steps, 0.55) for i in range(steps // 3, steps + 1)]
    engraver.fill(inner_half, WASH_DARK, 60)

    engraver.line(outline, weight=1.6)
    sutures = [point(total_angle * i / steps) for i in range(steps // 6, steps + 1)]
    engraver.line(sutures, weight=1.0)

    for rib in range(1, 150):
        angle = 2 * math.pi + (total_angle - 2 * math.pi) * rib / 150
        inner = point(angle - 2 * math.pi)
        outer = point(angle)
        middle = point(angle - 0.12, 0.5 * (1 + math.exp(-growth * 2 * math.pi)))
        shade_side = math.sin(angle + 0.6 - math.pi / 4) > 0
        engraver.line([inner, middle, outer], weight=0.7 if shade_side else 0.45,
                      alpha=220 if shade_side else 150)

    for hatch in range(0, 120):
        angle = total_angle - 2 * math.pi * hatch / 120
        if math.sin(angle + 0.6 - math.pi / 4) < 0.2:
            continue
        start = point(angle, 0.9)
        end = point(angle, 0.97)
        engraver.line([start, end], weight=0.5, alpha=200)

    spine_count = 11
    for spine in range(spine_count):
        angle = total_angle - 2 * math.pi * (spine + 0.5) / spine_count
        base_left = point(angle - 0.12, 0.97)
        base_right = point(angle + 0.12, 0.97)
        radius = whorl_radius(outer_radius, angle, total_angle, growth)
        tip = spiral_point(cx, cy, radius * 1.22, angle + 0.6 + 0.05)
        engraver.fill([base_left, tip, base_right], WASH_DARK, 120)
        engraver.line([base_left, tip, base_right], weight=1.0)
        for hatch in range(1, 4):
            t = hatch / 4
            engraver.line([(base_left[0] + (tip[0] - base_left[0]) * t, base_left[1] + (tip[1] - base_left[1]) * t),
                           (base_right[0] + (tip[0] - base_right[0]) * t * 0.6,
                            base_right[1] + (tip[1] - base_right[1]) * t * 0.6)],
                          weight=0.4, alpha=170)


def engrave_shell_from_below(engraver, cx, cy, half_width, half_height):
    """The same shell turned over: the body whorl as an oval with the flared
    aperture, the canal, growth lines following the lip, and spines on the rim."""
    steps = 360
    body = [spiral_point(cx, cy, 1.0, 2 * math.pi * i / steps) for i in range(steps + 1)]
    body = [(cx + (x - cx) * half_width, cy + (y - cy) * half_height) for x, y in body]
    engraver.fill(body, WASH_LIGHT, 150)
    engraver.line(body, weight=1.6)

    aperture_cx, aperture_cy = cx + half_width * 0.12, cy + half_height * 0.05
    aperture = [(aperture_cx + half_width * 0.42 * math.cos(a), aperture_cy + half_height * 0.58 * math.sin(a))
                for a in (2 * math.pi * i / steps for i in range(steps + 1))]
    engraver.fill(aperture, WASH_DARK, 150)
    engraver.line(aperture, weight=1.3)
    for layer in range(1, 7):
        fraction = 1 - layer * 0.08
        ring = [(aperture_cx + half_width * 0.42 * fraction * math.cos(a),
                 aperture_cy + half_height * 0.58 * fraction * math.sin(a))
                for a in (math.pi * 0.15 + math.pi * 1.2 * i / 90 for i in range(91))]
        engraver.line(ring, weight=0.5, alpha=170)

    canal = [(cx + half_width * 0.2, cy + half_height * 0.62), (cx + half_width * 0.1, cy + half_height * 1.12),
             (cx + half_width * 0.02, cy + half_height * 1.15), (cx + half_width * 0.02, cy + half_height * 0.66)]
    engraver.fill(canal, WASH_DARK, 110)
    engraver.line(canal, weight=1.1)

    def between_lip_and_rim(angle, fraction):
        lip = (aperture_cx + half_width * 0.42 * math.cos(angle), aperture_cy + half_height * 0.58 * math.sin(angle))
        rim = (cx + half_width * math.cos(angle), cy + half_height * math.sin(angle))
        return (lip[0] + (rim[0] - lip[0]) * fraction, lip[1] + (rim[1] - lip[1]) * fraction)

    for growth_line in range(1, 16):
        arc = [between_lip_and_rim(math.pi * 0.45 + math.pi * 1.1 * i / 60, growth_line / 16) for i in range(61)]
        engraver.line(arc, weight=0.45, alpha=160)
    for hatch in range(70):
        angle = math.pi * 0.5 + math.pi * 0.9 * hatch / 70
        engraver.line([between_lip_and_rim(angle, 0.05), between_lip_and_rim(angle + 0.05, 0.95)],
                      weight=0.35, alpha=120)

    for hatch in range(40):
        angle = -math.pi * 0.1 + math.pi * 0.6 * hatch / 40
        outer = (cx + half_width * 0.98 * math.cos(angle), cy + half_height * 0.98 * math.sin(angle))
        inner = (cx + half_width * 0.84 * math.cos(angle), cy + half_height * 0.86 * math.sin(angle))
        engraver.line([inner, outer], weight=0.5, alpha=190)

    for spine in range(9):
        angle = math.pi * 1.05 + math.pi * 0.95 * spine / 8
        base_left = (cx + half_width * math.cos(angle - 0.09), cy + half_height * math.sin(angle - 0.09))
        base_right = (cx + half_width * math.cos(angle + 0.09), cy + half_height * math.sin(angle + 0.09))
        tip = (cx + half_width * 1.2 * math.cos(angle), cy + half_height * 1.16 * math.sin(angle))
        engraver.fill([base_left, tip, base_right], WASH_DARK, 120)
        engraver.line([base_left, tip, base_right], weight=1.0)


def draw_shell(seed=31):
    engraver = ShellEngraver(seed)
    engrave_shell_from_above(engraver, cx=302, cy=300, outer_radius=170)
    engrave_shell_from_below(engraver, cx=302, cy=745, half_width=170, half_height=165)
    return engraver.finish()


# -------------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--output-dir", type=Path, default=DEFAULT_OUTPUT_DIR)
    args = parser.parse_args()
    args.output_dir.mkdir(parents=True, exist_ok=True)

    draw_parchment().save(args.output_dir / "paper1.jpg", "JPEG", quality=92,
                          progressive=False, exif=exif_block(), dpi=(72, 72))
    draw_shell().save(args.output_dir / "shell_decoration.png", "PNG", optimize=True)


if __name__ == "__main__":
    main()
