// What an Ardour session file tells about its tracks and the state each Levrin saved in it.
import { readFileSync } from 'node:fs';

function routes(sessionFile) {
    return [...readFileSync(sessionFile, 'utf8').matchAll(/<Route [^>]*?\bname="([^"]*)"[\s\S]*?<\/Route>/g)]
        .map(([text, name]) => ({ name, text }));
}

/** The numbers of the tracks named T1, T2, ..., in order. */
export function trackNumbers(sessionFile) {
    return routes(sessionFile).map(({ name }) => /^T(\d+)$/.exec(name)?.[1]).filter((number) => number !== undefined)
        .map(Number).sort((first, second) => first - second);
}

/** A parameter's value as the track's Levrin saved it in its own state (the VST3 state chunk). */
export function savedParameterValue(sessionFile, trackName, parameterId) {
    const route = routes(sessionFile).find(({ name }) => name === trackName);
    const chunk = route && /<chunk>([^<]*)<\/chunk>/.exec(route.text);
    if (!chunk)
        throw new Error(`no saved Levrin state on ${trackName}`);
    const state = Buffer.from(chunk[1], 'base64').toString('latin1');
    const value = new RegExp(`<PARAM id="${parameterId}" value="([^"]*)"/>`).exec(state)?.[1];
    if (value === undefined)
        throw new Error(`${trackName}'s saved Levrin state holds no ${parameterId}`);
    return Number(value);
}
