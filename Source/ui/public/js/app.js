// Levrin's page controller: binds the knobs, buttons and selectors to the
// plug-in's parameter relays, draws the meters and the Learn panel from the
// editor's pushes, and runs the settings popover, the language and the hover
// help. The top of the file is the start-up sequence; the functions follow,
// pure computations first, then the DOM wiring.

import { getSliderState, getToggleState, getComboBoxState, getNativeFunction } from "./juce/index.js";
import { LANGUAGES, I18N, LABELS, TIP_BINDINGS, tr } from "./i18n.js";

// ---------------------------------------------------------------------------
// Start-up, while the module is evaluated
// ---------------------------------------------------------------------------

// Language: the processor stores it; the page only mirrors it.
let uiLanguage = "en";
let getUiLanguageNative = null;
let setUiLanguageNative = null;

// Hooks for other scripts and page automation, usable without the native bridge.
window.__setLanguage = applyI18n;
window.__setLabel = setLabel;
window.__reapplyI18n = () => applyI18n(uiLanguage);

// Settings popover and tooltips.
let settingsGear = null;
let settingsPopover = null;
const TOOLTIP_DELAY_MS = 120;
const TOOLTIP_MARGIN = 8;
const TOOLTIP_ARROW_INSET = 10; // keeps the arrow clear of the tip's rounded corners
let tooltipSurface = null;
let tooltipTimer = null;
let tooltipTarget = null;
let tooltipSuppressed = false;
let tooltipsEnabled = false;
let helpToggle = null;

document.addEventListener("contextmenu", (event) => event.preventDefault());

// Knobs: geometry in the SVG user units of the 48 x 48 view box, angles in
// degrees along the SVG axes (135 is lower left, 405 lower right, through the top).
const KNOB_CX = 24;
const KNOB_CY = 24;
const KNOB_R = 18;
const START_ANGLE = 135;
const END_ANGLE = 405;
const SWEEP = 270;
const MIN_ARC_VALUE = 0.005; // below this the value arc would be a speck
const DRAG_PIXELS_PER_SWEEP = 200;
const FINE_DRAG_PIXELS_PER_SWEEP = 600;
const WHEEL_STEP = 0.02;
const FINE_WHEEL_STEP = 0.005;
const KNOB_RESET_VALUE = 0.5;
const TARGET_PRESET_TOLERANCE_DB = 0.05; // half the target's 0.1 dB step

// The page's copy of the knobs' ranges, used only for the readouts.
const paramDefs = {
    gain_offset: { min: -40.0, max: 40.0, unit: " dB", format: signedFixed1 },
    trim: { min: -6.0, max: 6.0, unit: " dB", format: signedFixed1 },
    target_level: { min: -36.0, max: 0.0, unit: " dB", format: fixed1 },
};

const knobConfigs = {
    gain_offset: { track: "gain-track", fill: "gain-fill", dot: "gain-dot", svg: "gain-knob" },
    trim: { track: "trim-track", fill: "trim-fill", dot: "trim-dot", svg: "trim-knob" },
    target_level: { track: "target-track", fill: "target-fill", dot: "target-dot", svg: "target-knob" },
};

let activeDrag = null;
document.addEventListener("mousemove", handleKnobDragMove);
document.addEventListener("mouseup", endKnobDrag);

const toggleLearnNative = getNativeFunction("toggleLearn");

// Meters.
let currentMeterMode = 2;
let lastLearnState = 0;
const METER_DB_MIN = -60;
const METER_DB_MAX = 0;
const CLIP_THRESHOLD_DB = -0.5;
const VU_REFERENCE_DBFS = -18;
const METER_MODE_AVG_CAPTION = ["RMS", "RMS", "VU", "LUFS"];
const METER_MODE = { PEAK: 0, RMS: 1, VU: 2, LUFS: 3 };
const MIN_AMPLITUDE = 0.00001; // -100 dB; at or below it a level reads as silence
const NO_VALUE_DB = -100;
const SHOWN_FLOOR_DB = -99; // values at or below it are shown as no value
const BAR_GRADIENT_HOT = "linear-gradient(to top, #5a7a4e, #6B8E4E, #C9A27B, #a04030)";
const BAR_GRADIENT_WARM = "linear-gradient(to top, #5a7a4e, #6B8E4E, #C9A27B)";
const BAR_GRADIENT_COOL = "linear-gradient(to top, #5a7a4e, #6B8E4E, #8BA870)";
const BAR_HOT_ABOVE_DB = -6;
const BAR_WARM_ABOVE_DB = -18;
const LEARN_STATE = { MEASURING: 1, DONE: 2 };
const CONFIDENCE_GRADES = [
    { level: 1, key: "ui.confLow", className: "confidence-low" },
    { level: 2, key: "ui.confMed", className: "confidence-medium" },
    { level: 3, key: "ui.confHigh", className: "confidence-high" },
];
let currentTargetDb = -18;

// Record keys and element ids of each meter column.
const METER_SIDES = [
    {
        peakKeys: ["inputPeakL", "inputPeakR"],
        rmsKeys: ["inputRmsL", "inputRmsR"],
        vuKeys: ["vuLevelL", "vuLevelR"],
        loudnessKey: "momentaryLufsIn",
        barIds: ["input-meter-l", "input-meter-r"],
        capIds: ["input-peak-cap-l", "input-peak-cap-r"],
        clipIds: ["input-clip-l", "input-clip-r"],
        peakReadoutId: "input-db-peak",
        modeReadoutId: "input-db-avg",
        methodCellIds: ["method-in-0", "method-in-1", "method-in-2", "method-in-3"],
    },
    {
        peakKeys: ["outputPeakL", "outputPeakR"],
        rmsKeys: ["outputRmsL", "outputRmsR"],
        vuKeys: ["vuLevelOutL", "vuLevelOutR"],
        loudnessKey: "momentaryLufsOut",
        barIds: ["output-meter-l", "output-meter-r"],
        capIds: ["output-peak-cap-l", "output-peak-cap-r"],
        clipIds: ["output-clip-l", "output-clip-r"],
        peakReadoutId: "output-db-peak",
        modeReadoutId: "output-db-avg",
        methodCellIds: ["method-out-0", "method-out-1", "method-out-2", "method-out-3"],
    },
];

window.updateMeters = updateMeters;

window.addEventListener("DOMContentLoaded", () => {
    setupSliderKnob("gain_offset");
    setupSliderKnob("trim");
    setupSliderKnob("target_level");
    setupTargetPresets();

    setupToggle("phase-l-btn", "phase_invert_l");
    setupToggle("phase-r-btn", "phase_invert_r");
    setupToggle("swap-btn", "channel_swap");
    setupToggle("mono-btn", "mono_sum");

    setupComboBox("measurement-mode-selector", "measurement_mode");
    setupComboBox("meter-mode-selector", "meter_mode");
    setupMsMode();

    watchMeterMode();
    watchTargetLevel();

    setupLearnButton();

    initializeSettingsPopover();
    initI18n();
    initializeTooltips();

    console.log("Levrin v1.9.0 UI loaded");
});

// ---------------------------------------------------------------------------
// Numbers and text
// ---------------------------------------------------------------------------

function clamp(value, low, high) {
    return Math.min(Math.max(value, low), high);
}

function fixed1(value) {
    return value.toFixed(1);
}

// Zero reads "+0.0"; a value that rounds to zero from below keeps its minus.
function signedFixed1(value) {
    return (value >= 0 ? "+" : "") + value.toFixed(1);
}

function percent(value) {
    return value + "%";
}

// ---------------------------------------------------------------------------
// Knob geometry and values
// ---------------------------------------------------------------------------

function degToRad(deg) {
    return (deg * Math.PI) / 180;
}

function polarToXY(cx, cy, r, angleDeg) {
    const angle = degToRad(angleDeg);
    return { x: cx + r * Math.cos(angle), y: cy + r * Math.sin(angle) };
}

function describeArc(cx, cy, r, startAngle, endAngle) {
    const start = polarToXY(cx, cy, r, startAngle);
    const end = polarToXY(cx, cy, r, endAngle);
    const largeArc = endAngle - startAngle > 180 ? 1 : 0;
    return ["M", start.x, start.y, "A", r, r, 0, largeArc, 1, end.x, end.y].join(" ");
}

function normToScaled(paramId, norm) {
    const { min, max } = paramDefs[paramId];
    return min + norm * (max - min);
}

function formatParamNumber(paramId, norm) {
    return paramDefs[paramId].format(normToScaled(paramId, norm));
}

function formatParam(paramId, norm) {
    return formatParamNumber(paramId, norm) + paramDefs[paramId].unit;
}

function draggedValue(norm, deltaUpPx, fine) {
    const pixelsPerSweep = fine ? FINE_DRAG_PIXELS_PER_SWEEP : DRAG_PIXELS_PER_SWEEP;
    return clamp(norm + deltaUpPx / pixelsPerSweep, 0, 1);
}

// One step per event whatever its size; only an upward wheel raises the value.
function wheeledValue(norm, deltaY, fine) {
    const step = fine ? FINE_WHEEL_STEP : WHEEL_STEP;
    return clamp(norm + (deltaY < 0 ? step : -step), 0, 1);
}

// Normalises a preset against the range the processor pushed, not paramDefs.
function presetNormalisedValue(db, { start, end, skew }) {
    const span = end - start;
    if (!(span > 0)) return 0.5;
    return Math.pow(clamp((db - start) / span, 0, 1), skew || 1);
}

function isPresetLit(valueDb, presetDb) {
    return Math.abs(valueDb - presetDb) < TARGET_PRESET_TOLERANCE_DB;
}

// ---------------------------------------------------------------------------
// Meter conversions
// ---------------------------------------------------------------------------

// Non-finite values count as missing: the push cannot write them as numbers.
function ampToDb(amp) {
    return Number.isFinite(amp) && amp > MIN_AMPLITUDE ? 20 * Math.log10(amp) : NO_VALUE_DB;
}

function lufsOrFloor(v) {
    return Number.isFinite(v) && v > SHOWN_FLOOR_DB ? v : NO_VALUE_DB;
}

function toVu(db) {
    return db > SHOWN_FLOOR_DB ? db - VU_REFERENCE_DBFS : NO_VALUE_DB;
}

function fmtDb(db) {
    return db > SHOWN_FLOOR_DB ? fixed1(db) : "-inf";
}

function fmtSigned(v) {
    return v > SHOWN_FLOOR_DB ? signedFixed1(v) : "-inf";
}

function fmtMethod(m, v) {
    return m === METER_MODE.VU ? fmtSigned(v) : fmtDb(v);
}

function dbToPercent(db) {
    return clamp(((db - METER_DB_MIN) / (METER_DB_MAX - METER_DB_MIN)) * 100, 0, 100);
}

function fmtPanelLevel(v, unit) {
    return lufsOrFloor(v) > SHOWN_FLOOR_DB ? `${fixed1(v)} ${unit}` : `-- ${unit}`;
}

function fmtElapsed(seconds) {
    return (Number.isFinite(seconds) ? fixed1(seconds) : "0.0") + "s";
}

function barGradient(db) {
    if (db > BAR_HOT_ABOVE_DB) return BAR_GRADIENT_HOT;
    if (db > BAR_WARM_ABOVE_DB) return BAR_GRADIENT_WARM;
    return BAR_GRADIENT_COOL;
}

/** One column's levels from a record: per-channel dB values and the loudness. */
function readMeterSide(record, side) {
    return {
        peakDb: side.peakKeys.map((key) => ampToDb(record[key])),
        rmsDb: side.rmsKeys.map((key) => ampToDb(record[key])),
        vuDb: side.vuKeys.map((key) => ampToDb(record[key])),
        lufs: lufsOrFloor(record[side.loudnessKey]),
    };
}

/** The left and right bar values of a column in the given meter mode. */
function barValues(levels, mode) {
    switch (mode) {
        case METER_MODE.PEAK: return levels.peakDb;
        case METER_MODE.RMS: return levels.rmsDb;
        case METER_MODE.VU: return levels.vuDb;
        case METER_MODE.LUFS: return [levels.lufs, levels.lufs];
        default: return [NO_VALUE_DB, NO_VALUE_DB];
    }
}

/** The louder channel read four ways, indexed by meter mode. */
function methodReadings(levels) {
    return [
        Math.max(...levels.peakDb),
        Math.max(...levels.rmsDb),
        toVu(Math.max(...levels.vuDb)),
        levels.lufs,
    ];
}

// Peak mode's bars already show the peak, so its second readout shows RMS.
function readoutMode(meterMode) {
    return meterMode === METER_MODE.PEAK ? METER_MODE.RMS : meterMode;
}

function learnFaceKey(learnState, confidence) {
    if (learnState === LEARN_STATE.MEASURING) return "ui.learning";
    if (learnState === LEARN_STATE.DONE) return confidence === 0 ? "ui.tooQuiet" : "ui.done";
    return "ui.learn";
}

function confidenceGrade(confidence) {
    return CONFIDENCE_GRADES.find((grade) => grade.level === confidence) ?? null;
}

/** A scale mark's numeral: dBFS in Peak and RMS, else relative to 0 VU or the target. */
function scaleNumeral(markDb, mode, targetDb) {
    if (mode !== METER_MODE.VU && mode !== METER_MODE.LUFS) return String(markDb);
    const reference = mode === METER_MODE.VU ? VU_REFERENCE_DBFS : targetDb;
    const relative = Math.round(markDb - reference); // halves round upward, toward +infinity
    return (relative > 0 ? "+" : "") + relative;
}

// ---------------------------------------------------------------------------
// Tooltip placement
// ---------------------------------------------------------------------------

/**
 * Places a tip of `tip` size (px) against an anchor box in a view of `view`
 * size: above with a margin, else below, kept inside the view, centred on
 * the anchor where it fits; `arrowX` is the arrow's offset from the tip's left.
 */
function placeTooltip(anchor, tip, view) {
    let top = anchor.top - tip.height - TOOLTIP_MARGIN;
    let placement = "above";
    if (top < TOOLTIP_MARGIN) {
        top = anchor.bottom + TOOLTIP_MARGIN;
        placement = "below";
    }
    const lowestTop = view.height - tip.height - TOOLTIP_MARGIN;
    if (top > lowestTop) top = Math.max(TOOLTIP_MARGIN, lowestTop);

    const centre = anchor.left + anchor.width / 2;
    const left = Math.max(TOOLTIP_MARGIN, Math.min(view.width - tip.width - TOOLTIP_MARGIN, centre - tip.width / 2));
    const arrowX = clamp(centre - left, TOOLTIP_ARROW_INSET, tip.width - TOOLTIP_ARROW_INSET);
    return { left, top, placement, arrowX };
}

// ---------------------------------------------------------------------------
// Labels
// ---------------------------------------------------------------------------

const PLACEHOLDER = /\{([A-Za-z0-9_]+)\}/g;
const I18N_ATTRIBUTE_TARGETS = [
    ["data-i18n-aria", "aria-label"],
    ["data-i18n-placeholder", "placeholder"],
    ["data-i18n-alt", "alt"],
];

function labelEntry(key) {
    if (Object.hasOwn(LABELS, key)) return LABELS[key];
    if (Object.hasOwn(I18N, key)) return I18N[key];
    return null;
}

function entryTitle(entry, lang) {
    return String((entry[lang] ?? entry.en).t);
}

function trLabel(key, lang, vars) {
    const entry = labelEntry(key);
    if (!entry) {
        console.warn("i18n: missing label key " + key);
        return key;
    }
    const text = entryTitle(entry, lang);
    if (vars === null || typeof vars !== "object") return text;
    return text.replace(PLACEHOLDER, (placeholder, name) => {
        if (!Object.hasOwn(vars, name)) return placeholder;
        const named = labelEntry(String(vars[name]));
        return named ? entryTitle(named, lang) : String(vars[name]);
    });
}

// ---------------------------------------------------------------------------
// DOM helpers
// ---------------------------------------------------------------------------

function byId(id) {
    return document.getElementById(id);
}

function setText(id, text) {
    const element = byId(id);
    if (element) showText(element, text);
}

// A text already shown is left alone: rewriting it would still have the browser
// lay the element out and repaint it, at every meter push.
function showText(element, text) {
    if (element.textContent !== text) element.textContent = text;
}

/** Paints now and on every value or properties change of a bridge state. */
function paintFromState(state, paint) {
    paint();
    state.valueChangedEvent.addListener(paint);
    state.propertiesChangedEvent.addListener(paint);
}

// ---------------------------------------------------------------------------
// Knobs and presets
// ---------------------------------------------------------------------------

function drawKnob(trackId, fillId, dotId, normalizedValue) {
    const track = byId(trackId);
    const fill = byId(fillId);
    const dot = byId(dotId);
    if (!track || !fill || !dot) return;

    track.setAttribute("d", describeArc(KNOB_CX, KNOB_CY, KNOB_R, START_ANGLE, END_ANGLE));
    const valueAngle = START_ANGLE + normalizedValue * SWEEP;
    fill.setAttribute("d", normalizedValue > MIN_ARC_VALUE
        ? describeArc(KNOB_CX, KNOB_CY, KNOB_R, START_ANGLE, valueAngle)
        : "");
    const point = polarToXY(KNOB_CX, KNOB_CY, KNOB_R, valueAngle);
    dot.setAttribute("cx", String(point.x));
    dot.setAttribute("cy", String(point.y));
}

function updateSliderDisplay(paramId, norm) {
    if (paramId === "gain_offset") setText("gain-value", formatParamNumber(paramId, norm));
    else if (paramId === "trim") setText("trim-value", formatParam(paramId, norm));
    else if (paramId === "target_level") setText("target-value", formatParam(paramId, norm));
}

function setupSliderKnob(paramId) {
    const state = getSliderState(paramId);
    if (!state) {
        console.error("No slider state for", paramId);
        return;
    }
    const config = knobConfigs[paramId];
    const redraw = () => {
        const norm = state.getNormalisedValue();
        drawKnob(config.track, config.fill, config.dot, norm);
        updateSliderDisplay(paramId, norm);
    };
    redraw();
    state.valueChangedEvent.addListener(redraw);

    const svg = byId(config.svg);
    if (!svg) return;
    svg.addEventListener("mousedown", (event) => {
        endKnobDrag(); // a second button pressed mid-drag must not open a second gesture
        state.sliderDragStarted();
        activeDrag = { state, lastY: event.clientY };
        event.preventDefault();
    });
    svg.addEventListener("dblclick", () => state.setNormalisedValue(KNOB_RESET_VALUE));
    svg.addEventListener("wheel", (event) => {
        event.preventDefault();
        state.setNormalisedValue(wheeledValue(state.getNormalisedValue(), event.deltaY, event.shiftKey));
    }, { passive: false });
}

// Each move applies only the distance since the previous one.
function handleKnobDragMove(event) {
    if (!activeDrag) return;
    const { state, lastY } = activeDrag;
    state.setNormalisedValue(draggedValue(state.getNormalisedValue(), lastY - event.clientY, event.shiftKey));
    activeDrag.lastY = event.clientY;
}

function endKnobDrag() {
    if (!activeDrag) return;
    activeDrag.state.sliderDragEnded();
    activeDrag = null;
}

function setupTargetPresets() {
    const state = getSliderState("target_level");
    if (!state) {
        console.error("No slider state for target_level");
        return;
    }
    const buttons = Array.from(document.querySelectorAll("#target-preset-row .preset-btn"));
    if (buttons.length === 0) {
        console.error("No target preset buttons in the page");
        return;
    }
    paintFromState(state, () => {
        const valueDb = state.getScaledValue();
        for (const button of buttons) button.classList.toggle("active", isPresetLit(valueDb, Number(button.dataset.target)));
    });
    for (const button of buttons) {
        button.addEventListener("click", () => {
            state.sliderDragStarted();
            state.setNormalisedValue(presetNormalisedValue(Number(button.dataset.target), state.properties));
            state.sliderDragEnded();
        });
    }
}

// ---------------------------------------------------------------------------
// Toggles, selectors and the Learn button
// ---------------------------------------------------------------------------

// Buttons repaint only when the bridge reports a value, never on the click.
function setupToggle(btnId, paramId) {
    const state = getToggleState(paramId);
    if (!state) {
        console.error("No toggle state for", paramId);
        return;
    }
    const button = byId(btnId);
    if (!button) return;
    const paint = () => button.classList.toggle("active", state.getValue() === true);
    paint();
    state.valueChangedEvent.addListener(paint);
    button.addEventListener("click", () => state.setValue(!state.getValue()));
}

function setupComboBox(selectorId, paramId) {
    const state = getComboBoxState(paramId);
    if (!state) {
        console.error("No combobox state for", paramId);
        return;
    }
    const options = Array.from(byId(selectorId)?.querySelectorAll(".mode-option") ?? []);
    paintFromState(state, () => {
        const index = state.getChoiceIndex();
        options.forEach((option, position) => option.classList.toggle("active", position === index));
    });
    for (const option of options) {
        option.addEventListener("click", () => state.setChoiceIndex(parseInt(option.dataset.index, 10)));
    }
}

function setupMsMode() {
    const state = getComboBoxState("ms_mode");
    if (!state) {
        console.error("No combobox state for ms_mode");
        return;
    }
    const [offButton, ...codecButtons] = ["ms-off-btn", "ms-enc-btn", "ms-dec-btn"].map(byId);
    paintFromState(state, () => {
        const index = state.getChoiceIndex();
        offButton?.classList.toggle("active", index === 0);
        codecButtons.forEach((button, i) => button?.classList.toggle("ms-active", index === i + 1));
    });
    [offButton, ...codecButtons].forEach((button, choice) => {
        button?.addEventListener("click", () => state.setChoiceIndex(choice));
    });
}

// The face follows the learnState of the meter push, not the call's result.
function setupLearnButton() {
    byId("learn-btn")?.addEventListener("click", async () => {
        try {
            await toggleLearnNative();
        } catch (error) {
            console.error("toggleLearn error:", error);
        }
    });
}

// ---------------------------------------------------------------------------
// Meters and the Learn panel
// ---------------------------------------------------------------------------

function applyMeterColor(elementId, db) {
    const element = byId(elementId);
    if (element) element.style.background = barGradient(db);
}

function drawMeterSide(side, levels) {
    const bars = barValues(levels, currentMeterMode);
    for (let channel = 0; channel < 2; channel++) {
        const bar = byId(side.barIds[channel]);
        if (bar) bar.style.height = percent(dbToPercent(bars[channel]));
        byId(side.clipIds[channel])?.classList.toggle("clipping", levels.peakDb[channel] > CLIP_THRESHOLD_DB);
        const cap = byId(side.capIds[channel]);
        if (cap) cap.style.bottom = percent(dbToPercent(levels.peakDb[channel]));
    }
    setText(side.peakReadoutId, fmtDb(Math.max(...levels.peakDb)));

    const readings = methodReadings(levels);
    side.methodCellIds.forEach((id, m) => setText(id, fmtMethod(m, readings[m])));
    const mode = readoutMode(currentMeterMode);
    setText(side.modeReadoutId, fmtMethod(mode, readings[mode]));

    side.barIds.forEach((id, channel) => applyMeterColor(id, bars[channel]));
}

function updateLearnFace(learnState, confidence) {
    if (learnState === lastLearnState) return;
    lastLearnState = learnState;
    const button = byId("learn-btn");
    button?.classList.remove("learning", "complete");
    if (learnState === LEARN_STATE.MEASURING) button?.classList.add("learning");
    if (learnState === LEARN_STATE.DONE) button?.classList.add("complete");
    setLabel(button, learnFaceKey(learnState, confidence));
    const showPanel = learnState === LEARN_STATE.MEASURING || learnState === LEARN_STATE.DONE;
    byId("learn-info")?.classList.toggle("visible", showPanel);
}

function updateLearnPanel(record) {
    setText("lufs-momentary", fmtPanelLevel(record.momentaryLUFS, "LUFS"));
    setText("lufs-short-term", fmtPanelLevel(record.shortTermLUFS, "LUFS"));
    setText("lufs-integrated", fmtPanelLevel(record.integratedLUFS, "LUFS"));
    setText("lufs-true-peak", fmtPanelLevel(record.samplePeakDBFS, "dBFS"));
    setText("learn-elapsed", fmtElapsed(record.learnElapsedSeconds));

    const cell = byId("learn-confidence");
    if (!cell) return;
    const grade = confidenceGrade(record.learnConfidence);
    if (grade) {
        setLabel(cell, grade.key);
    } else {
        cell.removeAttribute("data-i18n");
        cell.dataset.label = "--";
        showText(cell, "--");
    }
    cell.className = "learn-info-value " + (grade ? grade.className : "");
}

function updateMeters(record) {
    for (const side of METER_SIDES) drawMeterSide(side, readMeterSide(record, side));
    updateLearnFace(record.learnState, record.learnConfidence);
    if (record.learnState >= LEARN_STATE.MEASURING) updateLearnPanel(record);
}

function applyMeterMode() {
    const section = document.querySelector(".meter-section");
    if (!section) return;
    section.classList.toggle("mode-dbfs", currentMeterMode === METER_MODE.PEAK || currentMeterMode === METER_MODE.RMS);
    section.classList.toggle("mode-vu", currentMeterMode === METER_MODE.VU);
    section.classList.toggle("mode-lufs", currentMeterMode === METER_MODE.LUFS);

    for (const mark of document.querySelectorAll(".meter-scale span[data-db]")) {
        mark.textContent = scaleNumeral(Number(mark.dataset.db), currentMeterMode, currentTargetDb);
    }
    for (const id of ["output-target-l", "output-target-r"]) {
        const line = byId(id);
        if (line) line.style.bottom = percent(dbToPercent(currentTargetDb));
    }
    const caption = METER_MODE_AVG_CAPTION[currentMeterMode] ?? "VU";
    setText("input-db-avg-cap", caption);
    setText("output-db-avg-cap", caption);
    for (const cell of document.querySelectorAll("#method-strip [data-mode]")) {
        cell.classList.toggle("active", parseInt(cell.dataset.mode, 10) === currentMeterMode);
    }
}

// Seeded at once: opening the editor is no change, so listeners alone would
// miss a saved mode other than the script's default.
function watchMeterMode() {
    const state = getComboBoxState("meter_mode");
    paintFromState(state, () => {
        currentMeterMode = state.getChoiceIndex();
        applyMeterMode();
    });
}

function watchTargetLevel() {
    const state = getSliderState("target_level");
    paintFromState(state, () => {
        const targetDb = state.getScaledValue();
        if (Number.isFinite(targetDb)) currentTargetDb = targetDb;
        applyMeterMode();
    });
}

// ---------------------------------------------------------------------------
// Language
// ---------------------------------------------------------------------------

function applyLabel(element) {
    const key = element.dataset.i18n;
    if (key === undefined) return;
    let vars;
    if (element.dataset.i18nVars !== undefined) {
        try {
            vars = JSON.parse(element.dataset.i18nVars);
        } catch {
            console.warn("i18n: bad vars on " + key);
        }
    }
    const text = trLabel(key, uiLanguage, vars);
    element.dataset.label = text;
    showText(element, text);
}

function applyI18nAttributes(element) {
    for (const [keyAttribute, targetAttribute] of I18N_ATTRIBUTE_TARGETS) {
        const key = element.getAttribute(keyAttribute);
        if (key !== null) element.setAttribute(targetAttribute, trLabel(key, uiLanguage));
    }
}

function setLabel(element, key, vars) {
    if (!element) return;
    element.dataset.i18n = key;
    if (vars) element.dataset.i18nVars = JSON.stringify(vars);
    else delete element.dataset.i18nVars;
    applyLabel(element);
}

function applyTipTexts() {
    for (const [selector, key, wrapperSelector, vars] of TIP_BINDINGS) {
        const element = document.querySelector(selector);
        if (!element) {
            console.warn("i18n: tip target not found: " + selector);
            continue;
        }
        const anchor = (wrapperSelector && element.closest(wrapperSelector)) || element;
        const { t, b } = tr(key, uiLanguage, vars);
        anchor.dataset.tipTitle = t;
        anchor.dataset.tip = b;
    }
}

function applyI18n(lang) {
    uiLanguage = LANGUAGES.includes(lang) ? lang : "en";
    document.documentElement.lang = uiLanguage;
    applyTipTexts();
    document.querySelectorAll("[data-i18n]").forEach(applyLabel);
    document.querySelectorAll("[data-i18n-aria], [data-i18n-placeholder], [data-i18n-alt]").forEach(applyI18nAttributes);
    const select = byId("lang-select");
    if (select && select.value !== uiLanguage) select.value = uiLanguage;
}

async function loadStoredLanguage() {
    let code;
    try {
        code = await getUiLanguageNative();
    } catch (error) {
        console.warn("Could not read language preference:", error);
        return;
    }
    applyI18n(code);
}

// Storing is best effort: without it the language lasts as long as the page.
async function storeLanguage(code) {
    try {
        await setUiLanguageNative(code);
    } catch {
        // ignored on purpose
    }
}

function initI18n() {
    try {
        getUiLanguageNative = getNativeFunction("getUiLanguage");
        setUiLanguageNative = getNativeFunction("setUiLanguage");
    } catch (error) {
        getUiLanguageNative = null;
        setUiLanguageNative = null;
        console.warn("Language preference not available, session-only:", error);
    }

    // English at once, so the page never shows unpainted texts while it waits.
    try {
        applyI18n("en");
    } catch (error) {
        console.error("i18n init failed:", error);
    }

    if (getUiLanguageNative) loadStoredLanguage();

    const select = byId("lang-select");
    select?.addEventListener("change", () => {
        applyI18n(select.value);
        if (setUiLanguageNative) storeLanguage(uiLanguage);
    });
}

// ---------------------------------------------------------------------------
// Settings popover
// ---------------------------------------------------------------------------

function setSettingsPopoverOpen(open) {
    settingsPopover.hidden = !open;
    settingsGear.setAttribute("aria-expanded", open ? "true" : "false");
}

function initializeSettingsPopover() {
    const gear = byId("gear-btn");
    const popover = byId("settings-popover");
    if (!gear || !popover) {
        console.warn("settings popover missing — language selector unavailable");
        return;
    }
    settingsGear = gear;
    settingsPopover = popover;

    gear.addEventListener("click", (event) => {
        event.stopPropagation();
        setSettingsPopoverOpen(popover.hidden);
    });
    // The press, not the click, closes it, so it is gone before a drag underneath begins.
    document.addEventListener("mousedown", (event) => {
        if (popover.hidden || popover.contains(event.target) || gear.contains(event.target)) return;
        setSettingsPopoverOpen(false);
    });
    document.addEventListener("keydown", (event) => {
        if (event.key !== "Escape" || popover.hidden) return;
        setSettingsPopoverOpen(false);
        gear.focus();
    });
}

// ---------------------------------------------------------------------------
// Hover help and tooltips
// ---------------------------------------------------------------------------

function tipAllowed(target) {
    return tooltipsEnabled || target.hasAttribute("data-tip-always");
}

function setTooltipsEnabled(enabled) {
    tooltipsEnabled = enabled;
    if (!enabled) hideTooltip();
    document.querySelector(".container")?.classList.toggle("tooltips-enabled", enabled);
    helpToggle.setAttribute("aria-pressed", enabled ? "true" : "false");
    setLabel(helpToggle, enabled ? "ui.on" : "ui.off");
}

function initializeHelpToggle() {
    helpToggle = byId("tips-toggle");
    if (!helpToggle) {
        console.warn("Help toggle not found — hover help stays off");
        return;
    }
    helpToggle.addEventListener("click", () => setTooltipsEnabled(!tooltipsEnabled));
    setTooltipsEnabled(tooltipsEnabled);
}

function initializeTooltips() {
    tooltipSurface = byId("tooltip");
    if (!tooltipSurface) {
        console.warn("Tooltip element not found — tooltips disabled");
        return;
    }
    initializeHelpToggle();
    document.addEventListener("mouseover", handleTooltipOver);
    document.addEventListener("mouseout", handleTooltipOut);
    // Capture phase: runs before any control's own press handler.
    document.addEventListener("pointerdown", () => {
        tooltipSuppressed = true;
        hideTooltip();
    }, true);
    document.addEventListener("pointerup", () => {
        tooltipSuppressed = false;
    }, true);
    console.log("[v1.3.0] Tooltips initialized");
}

function tipAnchorOf(node) {
    return node instanceof Element ? node.closest("[data-tip]") : null;
}

function handleTooltipOver(event) {
    const anchor = tipAnchorOf(event.target);
    if (!anchor || anchor === tooltipTarget || !tipAllowed(anchor)) return;
    tooltipTarget = anchor;
    clearTimeout(tooltipTimer);
    tooltipTimer = tooltipSuppressed ? null : setTimeout(() => showTooltip(anchor), TOOLTIP_DELAY_MS);
}

// Moving between the parts of one control is no exit.
function handleTooltipOut(event) {
    const anchor = tipAnchorOf(event.target);
    if (!anchor) return;
    if (event.relatedTarget instanceof Node && anchor.contains(event.relatedTarget)) return;
    hideTooltip();
}

function fillTooltip(title, body) {
    tooltipSurface.replaceChildren();
    if (title) {
        const titleLine = document.createElement("div");
        titleLine.className = "tooltip-title";
        titleLine.textContent = title;
        tooltipSurface.append(titleLine);
    }
    const bodyLine = document.createElement("div");
    bodyLine.className = "tooltip-body";
    bodyLine.textContent = body;
    tooltipSurface.append(bodyLine);
}

function showTooltip(anchor) {
    if (!tooltipSurface || tooltipSuppressed || anchor !== tooltipTarget || !tipAllowed(anchor)) return;
    fillTooltip(anchor.dataset.tipTitle ?? "", anchor.dataset.tip ?? "");
    const anchorBox = anchor.getBoundingClientRect();

    // Measure unconstrained, then pin the width with its fraction: a rounded
    // width can be narrower than the text and wrap its last word.
    const style = tooltipSurface.style;
    style.width = "";
    style.left = "0px";
    style.top = "0px";
    const width = tooltipSurface.getBoundingClientRect().width;
    style.width = width + "px";
    const height = tooltipSurface.getBoundingClientRect().height;

    const place = placeTooltip(anchorBox, { width, height }, { width: window.innerWidth, height: window.innerHeight });
    style.left = place.left + "px";
    style.top = place.top + "px";
    tooltipSurface.dataset.placement = place.placement;
    style.setProperty("--arrow-x", place.arrowX + "px");
    tooltipSurface.classList.add("visible");
    tooltipSurface.setAttribute("aria-hidden", "false");
}

function hideTooltip() {
    clearTimeout(tooltipTimer);
    tooltipTimer = null;
    tooltipTarget = null;
    tooltipSurface.classList.remove("visible");
    tooltipSurface.setAttribute("aria-hidden", "true");
}
