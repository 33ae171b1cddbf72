// The part of Paged.js the print window uses; the package ships no types.
declare module 'pagedjs' {
  interface Flow {
    total: number;
  }
  export class Previewer {
    constructor(options?: Record<string, unknown>);
    preview(content: Node, stylesheets: Record<string, string>[], renderTo: HTMLElement): Promise<Flow>;
    on(event: 'page', listener: (page: unknown) => void): void;
    polisher: { destroy(): void };
    chunker: { destroy(): void; total: number };
  }
}
