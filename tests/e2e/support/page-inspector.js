// Reads the page that the plug-in's WebKit helper shows, through WebKit's own remote inspector:
// the helper inherits WEBKIT_INSPECTOR_HTTP_SERVER from the host and then serves its pages'
// inspector protocol on that address. Nothing in the plug-in is changed for this.
// Needs node's WebSocket (node --experimental-websocket on node 20).

import { pollUntil } from './poll.js';

const CONNECT_TIMEOUT_MS = 60000;       // the helper serves its inspector once it has started
const EVALUATION_TIMEOUT_MS = 5000;

/** The environment that makes a WebKit program serve its inspector on the address. */
export function inspectorEnvironment(address) {
    return { WEBKIT_INSPECTOR_HTTP_SERVER: address };
}

export class PageInspector {
    /** Connects to the inspector at the address once its page is listed. */
    static connect(address) {
        return pollUntil(async () => {
            const [socketPath] = await PageInspector.pageSocketPaths(address);
            return socketPath === undefined ? null : PageInspector.open(address, socketPath);
        }, (inspector) => inspector !== null, CONNECT_TIMEOUT_MS, `the page inspector at ${address}`);
    }

    /** The WebSocket paths of the pages the inspector at the address lists, in its order. */
    static async pageSocketPaths(address) {
        const listing = await (await fetch(`http://${address}/`)).text();
        return [...listing.matchAll(/\/socket\/\d+\/\d+\/WebPage/g)].map(([path]) => path);
    }

    /** Connects to one page the inspector at the address lists. */
    static open(address, socketPath) {
        return new PageInspector().open(`ws://${address}${socketPath}`);
    }

    constructor() {
        this.targetId = null;
        this.nextId = 1;
        this.pending = new Map();
    }

    open(url) {
        return new Promise((resolve, reject) => {
            this.socket = new WebSocket(url);
            this.socket.onerror = () => reject(new Error(`cannot open ${url}`));
            this.socket.onmessage = (event) => this.receive(JSON.parse(event.data));
            this.socket.onopen = () => resolve(this);
            // A helper that ends takes its inspector with it: say so at once, not after a timeout.
            this.socket.onclose = () => this.rejectPending('the inspector connection closed');
        });
    }

    rejectPending(reason) {
        for (const request of this.pending.values())
            request.reject(new Error(reason));
        this.pending.clear();
    }

    close() {
        this.socket.close();
    }

    receive(message) {
        if (message.method === 'Target.targetCreated')
            this.targetId = message.params.targetInfo.targetId;
        else if (message.method === 'Target.didCommitProvisionalTarget')
            this.targetId = message.params.newTargetId;
        else if (message.method === 'Target.targetDestroyed' && message.params.targetId === this.targetId)
            this.targetId = null;
        else if (message.method === 'Target.dispatchMessageFromTarget')
            this.settle(JSON.parse(message.params.message));
    }

    settle(answer) {
        const request = this.pending.get(answer.id);
        if (request === undefined)
            return;
        this.pending.delete(answer.id);
        if (answer.error)
            request.reject(new Error(answer.error.message));
        else if (answer.result.wasThrown)
            request.reject(new Error(`the page threw: ${answer.result.result.description}`));
        else
            request.resolve(answer.result.result.value);
    }

    /** The value of a script expression in the page, as JSON carries it. */
    evaluate(expression) {
        if (this.socket.readyState !== WebSocket.OPEN)
            return Promise.reject(new Error('the inspector connection is closed'));
        if (this.targetId === null)
            return Promise.reject(new Error('the inspector lists no page target'));

        const id = this.nextId++;
        const inner = { id, method: 'Runtime.evaluate', params: { expression, returnByValue: true } };
        this.socket.send(JSON.stringify({
            id, method: 'Target.sendMessageToTarget',
            params: { targetId: this.targetId, message: JSON.stringify(inner) },
        }));

        return new Promise((resolve, reject) => {
            const timer = setTimeout(() => {
                this.pending.delete(id);
                reject(new Error(`no answer to ${expression}`));
            }, EVALUATION_TIMEOUT_MS);
            this.pending.set(id, {
                resolve: (value) => { clearTimeout(timer); resolve(value); },
                reject: (error) => { clearTimeout(timer); reject(error); },
            });
        });
    }

    /** Evaluates the expression until its value passes the check; resolves with that value. */
    waitFor(expression, check, timeoutMs) {
        return pollUntil(() => this.evaluate(expression), check, timeoutMs, expression);
    }
}
