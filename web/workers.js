// The page's engines: Web Workers running worker.js, as many as the machine
// has processors (at least one), each started when a batch first needs it.
// A batch of files is shared out among them and the answers put back in the
// order of the files; the page's thread only posts and receives.

// One engine: its worker and the requests it has not answered yet.
class Engine {
  constructor(onFailure) {
    this.worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });
    this.pending = new Map();
    this.nextRequest = 1;
    this.failure = null;
    this.worker.onmessage = ({ data }) => {
      const request = this.pending.get(data.id);
      this.pending.delete(data.id);
      if (!request)
        return;
      if (data.failure !== undefined)
        request.reject(new Error(data.failure));
      else
        request.resolve(data.reply);
    };
    // A worker that could not start answers nothing: every request waiting
    // on it fails with the reason.
    this.worker.onerror = (event) => {
      event.preventDefault();
      const reason = `The engine could not be started: ${event.message || 'unknown error'}`;
      this.failure = reason;
      for (const request of this.pending.values())
        request.reject(new Error(reason));
      this.pending.clear();
      onFailure(reason);
    };
  }

  ask(kind, message) {
    if (this.failure)
      return Promise.reject(new Error(this.failure));
    const id = this.nextRequest++;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker.postMessage({ id, kind, ...message });
    });
  }
}

export class EnginePool {
  // `onFailure(reason)` is told when an engine cannot start.
  constructor(onFailure = () => {}) {
    this.size = Math.max(1, Math.floor(Number(navigator.hardwareConcurrency) || 1));
    this.engines = [];
    this.onFailure = onFailure;
  }

  // The number of engines started so far.
  get started() {
    return this.engines.length;
  }

  engine(index) {
    while (this.engines.length <= index)
      this.engines.push(new Engine(this.onFailure));
    return this.engines[index];
  }

  replace(index) {
    this.engines[index].worker.terminate();
    this.engines[index] = new Engine(this.onFailure);
  }

  // The indices of `count` engines for a batch: those with nothing to do
  // first, then new ones, then the busy (a large picture's preview, say), the
  // least busy first.
  enginesFor(count) {
    const started = this.engines.map((engine, index) => ({ index, waiting: engine.pending.size }));
    const idle = started.filter((e) => e.waiting === 0).map((e) => e.index);
    const fresh = Array.from({ length: this.size - started.length }, (_, k) => started.length + k);
    const busy = started.filter((e) => e.waiting > 0).sort((a, b) => a.waiting - b.waiting)
                        .map((e) => e.index);
    return [...idle, ...fresh, ...busy].slice(0, count);
  }

  // A request for one engine (the first): adding and previewing. Files being
  // added start the engines their conversion will take, so that Convert
  // finds them ready while the first may still be drawing a preview.
  ask(kind, message) {
    if (kind === 'probe')
      this.engine(Math.min(this.size, message.names.length + 1) - 1);
    return this.engine(0).ask(kind, message);
  }

  // Converts `names` (of `files`, all of which every engine sees, so that a
  // bitmap finds its mask file) with the converter's option `words`, shared
  // out among the engines, in runs of
  // neighbouring files. Answers {results, milliseconds, engines} with the
  // results in the order of `names`, or {error} when the engine refuses the
  // whole call.
  async convert(files, names, words = []) {
    const started = performance.now();
    const count = Math.min(this.size, names.length);
    const shares = [];
    for (let i = 0; i < count; ++i) {
      const from = Math.floor(i * names.length / count);
      const to = Math.floor((i + 1) * names.length / count);
      shares.push(names.slice(from, to));
    }
    // An engine that fails outright (its memory exhausted, say) fails its
    // share of the files alone, and is replaced for the next batch.
    const chosen = this.enginesFor(count);
    const answers = await Promise.all(shares.map((share, i) =>
      this.engine(chosen[i]).ask('convert', { files, names: share, words }).catch((error) => {
        this.replace(chosen[i]);
        return { results: share.map((name) => ({ input: name, error: error.message, outputs: [] })) };
      })));
    const refused = answers.find((answer) => answer.error);
    if (refused)
      return refused;
    return {
      results: answers.flatMap((answer) => answer.results),
      milliseconds: Math.round(performance.now() - started),
      engines: count,
      heapBytes: Math.max(...answers.map((answer) => answer.heapBytes ?? 0)),
    };
  }
}
