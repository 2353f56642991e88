// Pictarra's animated background: slow liquid light in the brand's teal over the theme's base
// gradient, with a soft glow that follows the pointer.
//
// Six float uniforms, in this order: the target's width and height in its pixels, the time in
// seconds, the pointer's x and its y measured from the bottom (target pixels), and 1.0 for the
// light theme or 0.0 for the dark one. The picture depends on the size only through its
// proportions, so it can be drawn at a reduced resolution and scaled up.
#ifdef GL_ES
precision highp float;
#endif

uniform float uWidth;
uniform float uHeight;
uniform float uTime;
uniform float uPointerX;
uniform float uPointerY;
uniform float uLight;

// The still background (the same radial gradient the program paints without OpenGL): centre at
// alignment (0.44, -0.76), radius 1.3 of the shorter side, stops 0, 0.55, 1.
vec3 baseGradient(vec2 p, vec2 size, float light)
{
    vec2 centre = vec2(size.x * 0.72, size.y * 0.12);
    float t = clamp(length(p - centre) / (1.3 * min(size.x, size.y)), 0.0, 1.0);
    vec3 c0 = mix(vec3(0.024, 0.224, 0.278), vec3(0.761, 0.882, 0.965), light);
    vec3 c1 = mix(vec3(0.016, 0.078, 0.102), vec3(0.933, 0.965, 0.988), light);
    vec3 c2 = mix(vec3(0.008, 0.047, 0.059), vec3(0.867, 0.933, 0.980), light);
    return t < 0.55 ? mix(c0, c1, t / 0.55) : mix(c1, c2, (t - 0.55) / 0.45);
}

// A soft round light of radius r around c (a rational falloff: no exponential per pixel).
float blob(vec2 p, vec2 c, float r)
{
    vec2 d = (p - c) / r;
    float f = 1.0 / (1.0 + dot(d, d));
    return f * f;
}

void main()
{
    vec2 size = vec2(uWidth, uHeight);
    // Top-down pixel coordinates, as the pointer comes in after flipping it back.
    vec2 px = vec2(gl_FragCoord.x, uHeight - gl_FragCoord.y);
    float unit = min(uWidth, uHeight);
    // Shape space: the shorter side spans 1, centred.
    vec2 p = (px - 0.5 * size) / unit;
    vec2 pointer = (vec2(uPointerX, uHeight - uPointerY) - 0.5 * size) / unit;
    float t = uTime;
    float light = uLight;

    // Liquid: bend space with slow, interfering waves before placing the lights.
    vec2 q = p + 0.07 * vec2(sin(2.7 * p.y + 0.41 * t), cos(2.3 * p.x - 0.37 * t));

    // The lights drift on slow Lissajous paths, built from one rotation and its double angle
    // (two trigonometric calls per pixel instead of one pair per light).
    float s1 = sin(0.19 * t);
    float c1 = cos(0.19 * t);
    float s2 = 2.0 * s1 * c1;
    float c2 = c1 * c1 - s1 * s1;
    vec2 l1 = vec2(0.40 * s1 + 0.08, -0.30 + 0.16 * c2);
    vec2 l2 = vec2(-0.46 + 0.14 * c1, 0.26 * s2);
    vec2 l3 = vec2(0.32 * c2, 0.40 - 0.12 * s1);
    // One light leans towards the pointer.
    vec2 l4 = mix(vec2(0.10 * s2, 0.06 * c1), pointer, 0.55);

    float b1 = blob(q, l1, 0.42);
    float b2 = blob(q, l2, 0.36);
    float b3 = blob(q, l3, 0.32);
    float b4 = blob(q, l4, 0.26);

    vec3 teal = vec3(0.122, 0.592, 0.690); // 1F97B0
    vec3 cyan = vec3(0.247, 0.737, 0.788); // 3FBCC9
    vec3 deep = vec3(0.102, 0.380, 0.620);
    vec3 mint = vec3(0.380, 0.830, 0.780);

    vec3 colour = baseGradient(px, size, light);
    float total = b1 + b2 + b3 + b4;
    vec3 lights = teal * b1 + deep * b2 * 0.9 + cyan * b3 * 0.8 + mint * b4 * 0.7;
    // Dark theme: the lights glow on the dark base. Light theme: pale washes of their hue.
    vec3 darkResult = colour + lights * 0.55;
    vec3 hue = lights / max(0.001, total);
    vec3 lightResult = mix(colour, mix(colour, hue, 0.55), clamp(total * 0.30, 0.0, 0.6));

    // A gentle highlight where the pointer is.
    float glowAtPointer = blob(p, pointer, 0.16) * mix(0.10, 0.12, light);
    vec3 result = mix(darkResult, lightResult, light) + vec3(glowAtPointer);

    // A faint sheen along the waves' crests.
    result += mix(0.018, 0.012, light) * sin(9.0 * q.x + 7.0 * q.y + 0.6 * t);

    gl_FragColor = vec4(clamp(result, 0.0, 1.0), 1.0);
}
