// Where tests leave files for people to look at (screenshots, logs).
import { mkdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

/**
 * The artefact folder from env LEVRIN_ARTIFACTS_DIR (CTest sets it under the
 * build tree), or a folder under the system's temp dir; optionally a
 * sub-folder of it. The folder exists when this returns.
 */
export function artifactsDir(...subfolders) {
    const root = process.env.LEVRIN_ARTIFACTS_DIR || join(tmpdir(), 'levrin-artifacts', 'page');
    const dir = join(root, ...subfolders);
    mkdirSync(dir, { recursive: true });
    return dir;
}
