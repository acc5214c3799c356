// A stand-in for the plug-in's side of the page bridge. `installBridgeBackend`
// is serialised into the page as an init script, so it runs before any page
// script and must not refer to anything outside its own body.
//
// It speaks the protocol the bridge library expects: `window.__JUCE__` with
// `postMessage` and the initialisation data; relay answers and native-function
// completions arrive later as separate tasks through
// `window.__JUCE__.backend.emitByBackend`, as they do from the real editor.
// Like the parameter attachments, it echoes every value the page sets (float
// parameters snapped to their 0.1 grid and stored in single precision).

export const PARAMETER_DEFAULTS = {
    gain_offset: 0,
    trim: 0,
    target_level: -18,
    measurement_mode: 0,
    meter_mode: 2,
    phase_invert_l: false,
    phase_invert_r: false,
    channel_swap: false,
    mono_sum: false,
    ms_mode: 0,
};

/**
 * Runs in the page. `config`:
 * - `values`: parameter values that differ from the defaults (dB, choice index or boolean);
 * - `language`: what "getUiLanguage" answers (any text; default "en");
 * - `silentRelays`: relay names whose first update waits for `answerInitialUpdate(name)`;
 * - `deferredFunctions`: native function names whose answers wait for `answerDeferredCalls()`.
 */
export function installBridgeBackend(config) {
    const sliderRanges = {
        gain_offset: { start: -40, end: 40, name: 'Gain Offset' },
        trim: { start: -6, end: 6, name: 'Trim' },
        target_level: { start: -36, end: 0, name: 'Target Level' },
    };
    const toggleNames = {
        phase_invert_l: 'Phase Invert L',
        phase_invert_r: 'Phase Invert R',
        channel_swap: 'Channel Swap',
        mono_sum: 'Mono Sum',
    };
    const comboChoices = {
        measurement_mode: ['LUFS', 'RMS'],
        meter_mode: ['Peak', 'RMS', 'VU', 'LUFS'],
        ms_mode: ['Off', 'Encode', 'Decode'],
    };
    const kindOf = (name) => (name in sliderRanges ? 'slider' : name in toggleNames ? 'toggle' : 'comboBox');
    const eventIdOf = (name) => '__juce__' + kindOf(name) + name;
    const parameterIndex = Object.keys(config.defaults);

    const values = { ...config.defaults, ...config.values };
    const silentRelays = new Set(config.silentRelays ?? []);
    const deferredFunctions = new Set(config.deferredFunctions ?? []);

    const backend = {
        posted: [], // every message the page sent, parsed: { eventId, payload }
        language: config.language ?? 'en',
        learnActive: false,
        holdEchoes: false,
        heldEchoes: [],
        deferredCalls: [],
        pendingDeliveries: 0,
        values,

        deliver(eventId, payload) {
            backend.pendingDeliveries++;
            setTimeout(() => {
                backend.pendingDeliveries--;
                window.__JUCE__.backend.emitByBackend(eventId, JSON.stringify(payload));
            }, 0);
        },

        wireValue(name) {
            const kind = kindOf(name);
            if (kind === 'toggle') return values[name];
            if (kind === 'comboBox') return values[name] / (comboChoices[name].length - 1);
            return values[name];
        },

        properties(name) {
            const kind = kindOf(name);
            const common = { parameterIndex: parameterIndex.indexOf(name) };
            if (kind === 'slider') {
                const { start, end, name: displayName } = sliderRanges[name];
                return { ...common, start, end, skew: 1, name: displayName, label: 'dB',
                    numSteps: Math.round((end - start) / 0.1) + 1, interval: 0.1 };
            }
            if (kind === 'toggle') return { ...common, name: toggleNames[name] };
            return { ...common, name, choices: comboChoices[name] };
        },

        sendInitialUpdate(name) {
            backend.deliver(eventIdOf(name), { eventType: 'propertiesChanged', ...backend.properties(name) });
            backend.deliver(eventIdOf(name), { eventType: 'valueChanged', value: backend.wireValue(name) });
        },

        answerInitialUpdate(name) {
            silentRelays.delete(name);
            backend.sendInitialUpdate(name);
        },

        /** What the parameter makes of a value from the page or the host, in its own units. */
        parameterValue(name, wireValue) {
            const kind = kindOf(name);
            if (kind === 'toggle') return wireValue === true;
            if (kind === 'comboBox') return Math.round(wireValue * (comboChoices[name].length - 1));
            const { start, end } = sliderRanges[name];
            const snapped = start + Math.round((wireValue - start) / 0.1) * 0.1;
            return Math.fround(Math.min(end, Math.max(start, snapped)));
        },

        /**
         * A change from the host (automation, a restored state), stored and sent
         * to the page: dB for the floats (snapped unless `exact`), the choice
         * index, or a boolean.
         */
        setParameter(name, value, { exact = false } = {}) {
            values[name] = exact || kindOf(name) !== 'slider' ? value : backend.parameterValue(name, value);
            backend.deliver(eventIdOf(name), { eventType: 'valueChanged', value: backend.wireValue(name) });
        },

        releaseEchoes() {
            backend.holdEchoes = false;
            for (const [eventId, payload] of backend.heldEchoes.splice(0)) backend.deliver(eventId, payload);
        },

        answerDeferredCalls() {
            for (const call of backend.deferredCalls.splice(0)) backend.completeCall(call);
        },

        runNativeFunction(name, params) {
            if (name === 'toggleLearn') {
                backend.learnActive = !backend.learnActive;
                return backend.learnActive;
            }
            if (name === 'getUiLanguage') return backend.language;
            if (name === 'setUiLanguage') {
                if (params.length > 0) {
                    const code = String(params[0]);
                    backend.language = code === 'fr' || code === 'zh-Hans' ? code : 'en';
                }
                return backend.language;
            }
            return undefined;
        },

        completeCall({ name, params, resultId }) {
            backend.deliver('__juce__complete', { promiseId: resultId, result: backend.runNativeFunction(name, params) });
        },

        receive(message) {
            const { eventId, payload } = JSON.parse(message);
            backend.posted.push({ eventId, payload });

            if (eventId === '__juce__invoke') {
                if (deferredFunctions.has(payload.name)) backend.deferredCalls.push(payload);
                else backend.completeCall(payload);
                return;
            }
            const name = Object.keys(values).find((candidate) => eventIdOf(candidate) === eventId);
            if (name === undefined) return;
            if (payload.eventType === 'requestInitialUpdate') {
                if (!silentRelays.has(name)) backend.sendInitialUpdate(name);
            } else if (payload.eventType === 'valueChanged') {
                values[name] = backend.parameterValue(name, payload.value);
                const echo = [eventId, { eventType: 'valueChanged', value: backend.wireValue(name) }];
                if (backend.holdEchoes) backend.heldEchoes.push(echo);
                else backend.deliver(...echo);
            }
        },
    };

    window.__JUCE__ = {
        postMessage: (message) => backend.receive(message),
        initialisationData: {
            __juce__platform: ['linux'],
            __juce__functions: ['toggleLearn', 'getUiLanguage', 'setUiLanguage'],
            __juce__registeredGlobalEventIds: [],
            __juce__sliders: Object.keys(sliderRanges),
            __juce__toggles: Object.keys(toggleNames),
            __juce__comboBoxes: Object.keys(comboChoices),
        },
    };
    window.__bridgeBackend = backend;
}
