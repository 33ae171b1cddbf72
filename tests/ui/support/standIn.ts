import { vi } from 'vitest';
import type { Transport } from '@ui/host/transport';

/**
 * Records the commands the page sends through `transport`; the ones named in
 * `answers` are answered by the test instead of the host.
 */
export function standIn(transport: Transport, answers: Record<string, (args: Record<string, unknown>) => unknown>) {
  const asked: { cmd: string; args: Record<string, unknown> }[] = [];
  const invoke = transport.invoke.bind(transport);
  vi.spyOn(transport, 'invoke').mockImplementation(async (cmd, args) => {
    const parsed = JSON.parse(args) as Record<string, unknown>;
    asked.push({ cmd, args: parsed });
    if (cmd in answers) return answers[cmd](parsed);
    return invoke(cmd, args);
  });
  const argsOf = (cmd: string) => asked.filter((a) => a.cmd === cmd).map((a) => a.args);
  /** The names of the commands sent, in order, among `cmds`. */
  const order = (...cmds: string[]) => asked.map((a) => a.cmd).filter((c) => cmds.includes(c));
  return Object.assign(argsOf, { order });
}
