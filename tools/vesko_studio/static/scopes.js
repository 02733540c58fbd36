// The scopes beside the picture: an RGB histogram and a luma waveform of the frame
// shown, drawn from its pixels each time it is drawn.
"use strict";

const scopes = (() => {
  // Rec. 709 luma, as the waveform of a BT.709 film shows it.
  const luma = (r, g, b) => 0.2126 * r + 0.7152 * g + 0.0722 * b;

  // Every pixel of a small picture; of a large one, every `stride`-th of every
  // `stride`-th row, a sample as faithful and far quicker to count.
  const strideFor = (image) => Math.max(1, Math.floor(Math.sqrt(image.width * image.height / 150000)));

  function histogram(canvas, image) {
    const counts = [new Uint32Array(256), new Uint32Array(256), new Uint32Array(256)];
    const data = image.data;
    const stride = strideFor(image);
    for (let y = 0; y < image.height; y += stride) {
      for (let i = 4 * y * image.width; i < 4 * (y + 1) * image.width; i += 4 * stride) {
        counts[0][data[i]] += 1;
        counts[1][data[i + 1]] += 1;
        counts[2][data[i + 2]] += 1;
      }
    }
    // Scaled to the tallest bin between the ends, where clipped pixels pile up.
    let tallest = 1;
    for (const channel of counts) for (let v = 1; v < 255; v += 1) tallest = Math.max(tallest, channel[v]);
    const context = canvas.getContext("2d");
    context.globalCompositeOperation = "source-over";
    context.fillStyle = "#111";
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.globalCompositeOperation = "lighter";
    const colours = ["#c03030", "#30a030", "#3050d0"];
    counts.forEach((channel, c) => {
      context.fillStyle = colours[c];
      for (let v = 0; v < 256; v += 1) {
        const height = Math.min(1, channel[v] / tallest) * canvas.height;
        context.fillRect(v * canvas.width / 256, canvas.height - height, canvas.width / 256, height);
      }
    });
    return counts;
  }

  function waveform(canvas, image) {
    const {width, height} = canvas;
    const counts = new Uint32Array(width * height);
    const data = image.data;
    const stride = strideFor(image);
    for (let y = 0; y < image.height; y += stride) {
      for (let x = 0; x < image.width; x += stride) {
        const i = 4 * (y * image.width + x);
        const level = luma(data[i], data[i + 1], data[i + 2]) / 255;
        const column = Math.floor(x * width / image.width);
        const row = height - 1 - Math.min(height - 1, Math.floor(level * height));
        counts[row * width + column] += 1;
      }
    }
    // A column's pixels spread over its levels: brightness by the share of them.
    const perColumn = image.width * image.height / (width * stride * stride);
    const out = new ImageData(width, height);
    for (let i = 0; i < counts.length; i += 1) {
      const shade = Math.min(255, Math.round(255 * Math.sqrt(counts[i] / perColumn * 8)));
      out.data.set([shade * 0.6, shade, shade * 0.6, 255], 4 * i);
    }
    const context = canvas.getContext("2d");
    context.putImageData(out, 0, 0);
    context.fillStyle = "rgba(255, 255, 255, 0.15)";
    for (const level of [0.25, 0.5, 0.75]) context.fillRect(0, Math.round(height * (1 - level)), width, 1);
  }

  return {
    // Draws both scopes of `image` (an ImageData).
    draw(image) {
      histogram(document.getElementById("histogram"), image);
      waveform(document.getElementById("waveform"), image);
    },
  };
})();
